// Decoding, detection and saving rules of the widget-free file I/O, on byte fixtures and
// real files in temporary folders.

#include "core/editor/fileio.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

using namespace ruva;

namespace
{

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(ruva_test::writeFile(path, bytes)) << path.toStdString();
}

QByteArray bytesOf(const char *s, int n = -1) { return n < 0 ? QByteArray(s) : QByteArray(s, n); }



} // namespace

TEST(FileIoBom, AllFiveMarksLongestFirst)
{
    struct Case {
        QByteArray bytes;
        const char *expected;
    } cases[] = {
        {bytesOf("\x00\x00\xFE\xFF", 4), "utf-32-be"},
        {bytesOf("\xFF\xFE\x00\x00x", 5), "utf-32-le"}, // not UTF-16 LE
        {bytesOf("\xEF\xBB\xBFx"), "utf-8-sig"},
        {bytesOf("\xFE\xFF\x00x", 4), "utf-16-be"},
        {bytesOf("\xFF\xFEx\x00", 4), "utf-16-le"},
        {bytesOf("abc"), nullptr},
        {QByteArray(), nullptr},
        {bytesOf("\xEF\xBB"), nullptr},
    };
    for (const Case &c : cases) {
        const QString got = getEncodingFromBom(c.bytes);
        if (c.expected)
            EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.bytes.toHex().constData();
        else
            EXPECT_TRUE(got.isNull()) << c.bytes.toHex().constData();
    }
}

TEST(FileIoMagic, DeclarationOnFirstTwoLinesOnly)
{
    struct Case {
        const char *text;
        const char *expected;
    } cases[] = {
        {"# -*- coding: latin-1 -*-\nx = 1\n", "iso8859-1"},
        {"#!/usr/bin/env python\n# coding=cp1252\n", "cp1252"},
        {"\n# vim: set fileencoding=iso-8859-15 :\n", "iso-8859-15"},
        {"x = 1\n# coding: latin-1\n", "utf-8"},          // code before the declaration
        {"#!/bin/python\n\n# coding: latin-1\n", "utf-8"}, // third line
        {"# coding: UTF8\n", "utf-8"},                     // an alias of UTF-8
        {"# coding: utf_8\n", "utf-8"},
        {"# coding: no-such-codec\n", "utf-8"},            // unknown name
        {"  \t# coding: latin1\n", "iso8859-1"},
        {"s = '# coding: latin-1'\n", "utf-8"},
        {"# coding: utf-8-sig\n", "utf-8-sig"},
        {"", "utf-8"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getEncodingFromMagic(QString::fromUtf8(c.text)), QString::fromLatin1(c.expected))
            << c.text;
}

struct DecodeCase {
    const char *name;
    QByteArray bytes;
    QString text;
    const char *encoding; // null: fallback
    bool useBom;
    QStringList tried;
};

TEST(FileIoDecode, CandidateRules)
{
    const QString euro = QString(QChar(0x20AC));
    const QString eAcute = QString(QChar(0xE9));
    const QString bom = QString(QChar(0xFEFF));
    const QStringList sig{"utf-8-sig"};
    const DecodeCase cases[] = {
        {"plain utf-8", bytesOf("a = '\xE2\x82\xAC'\n"), "a = '" + euro + "'\n", "utf-8-sig",
         false, sig},
        {"utf-8 mark dropped", bytesOf("\xEF\xBB\xBFx\n"), "x\n", "utf-8-sig", true, sig},
        {"only the first of several utf-8 marks dropped",
         bytesOf("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFx"), bom + bom + "x", "utf-8-sig", true, sig},
        // The mark hides a declaration on line 1 when loading (not when saving).
        {"utf-8 mark with latin-1 declaration decodes as utf-8",
         bytesOf("\xEF\xBB\xBF# coding: latin-1\n\xC3\xA9\n"), "# coding: latin-1\n" + eAcute + "\n",
         "utf-8-sig", true, sig},
        {"latin-1 after a #! line", bytesOf("#!/usr/bin/python\n# coding: latin-1\n\xE9\n"),
         "#!/usr/bin/python\n# coding: latin-1\n" + eAcute + "\n", "iso8859-1", false,
         {"iso8859-1", "utf-8-sig"}},
        {"cp1252 euro", bytesOf("# coding: cp1252\n\x80\n"), "# coding: cp1252\n" + euro + "\n",
         "cp1252", false, {"cp1252", "utf-8-sig"}},
        {"utf-16 le keeps the mark", bytesOf("\xFF\xFEh\x00i\x00", 6), bom + "hi", "utf-16-le",
         false, {"utf-16-le", "utf-8-sig"}},
        {"utf-16 be keeps the mark", bytesOf("\xFE\xFF\x00h\x00i", 6), bom + "hi", "utf-16-be",
         false, {"utf-16-be", "utf-8-sig"}},
        {"utf-32 le", bytesOf("\xFF\xFE\x00\x00h\x00\x00\x00", 8), bom + "h", "utf-32-le", false,
         {"utf-32-le", "utf-8-sig"}},
        {"utf-32 be", bytesOf("\x00\x00\xFE\xFF\x00\x00\x00h", 8), bom + "h", "utf-32-be", false,
         {"utf-32-be", "utf-8-sig"}},
        {"invalid utf-8 falls back", bytesOf("x = '\xE9\xFF'\n"), "x = '\\xe9\\xff'\n", nullptr,
         false, sig},
        {"undefined cp1252 byte falls back", bytesOf("# coding: cp1252\n\x81\n"),
         "# coding: cp1252\n\\x81\n", nullptr, false, {"cp1252", "utf-8-sig"}},
        {"encoded surrogate is invalid", bytesOf("\xED\xA0\x80"), "\\xed\\xa0\\x80", nullptr, false,
         sig},
        {"overlong form is invalid", bytesOf("\xC0\xAF"), "\\xc0\\xaf", nullptr, false, sig},
        // A NUL byte is text like any other: nothing after it may be lost.
        {"utf-8 with a NUL byte", bytesOf("a\0b\xC3\xA9", 5), QString("a") + QChar(0) + "b" + eAcute,
         "utf-8-sig", false, sig},
        {"latin-1 with a NUL byte", bytesOf("# coding: latin-1\n\0\xE9", 20),
         QString("# coding: latin-1\n") + QChar(0) + eAcute, "iso8859-1", false,
         {"iso8859-1", "utf-8-sig"}},
        // A codec that puts U+FFFD in place of invalid bytes without saying so is not trusted.
        // The UTF-7 codec would give U+FFFD for these bytes; they are valid UTF-8, so the next
        // candidate takes them whole.
        {"invalid utf-7 is not decoded to replacement characters",
         bytesOf("# coding: utf-7\n\xEF\xBB\xBF"), QString("# coding: utf-7\n") + QChar(0xFEFF),
         "utf-8-sig", false, {"utf-7", "utf-8-sig"}},
        {"ascii with a NUL byte", bytesOf("# coding: ascii\n\0x", 18),
         QString("# coding: ascii\n") + QChar(0) + "x", "ascii", false, {"ascii", "utf-8-sig"}},
        {"truncated sequence is invalid", bytesOf("ab\xE2\x82"), "ab\\xe2\\x82", nullptr, false,
         sig},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText d = decodeFileBytes(c.bytes);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.fallback, c.encoding == nullptr);
        if (c.encoding) {
            EXPECT_EQ(d.encoding, QString::fromLatin1(c.encoding));
        }
        EXPECT_EQ(d.useBom, c.useBom);
        EXPECT_EQ(d.tried, c.tried);
    }
}

TEST(FileIoDecode, FallbackMessageListsCandidates)
{
    EXPECT_EQ(decodeFallbackMessage("/x/a.py", {"cp1252", "utf-8-sig"}),
              "Error decoding contents of file \"/x/a.py\". Already tried ['cp1252', "
              "'utf-8-sig'] without success. --> now using ascii with backslashreplace");
}

TEST(FileIoEncode, UnrepresentableCharacterIsAnError)
{
    EXPECT_THROW(encodeStrict(QString(QChar(0x20AC)), "latin-1"), EncodeError);
    EXPECT_THROW(encodeStrict(QString(QChar(0x81)), "cp1252"), EncodeError);
    EXPECT_THROW(encodeStrict("a" + QString(QChar(0xD800)) + "b", "utf-8"), EncodeError);
    EXPECT_EQ(encodeStrict(QString(QChar(0x20AC)), "cp1252"), bytesOf("\x80"));
    // Text that a codec cannot write back unchanged is refused, not saved changed.
    const QString utf7Text = QString("s =\n\"") + QChar(QChar::ReplacementCharacter);
    QString written;
    try {
        ASSERT_TRUE(decodeStrict(encodeStrict(utf7Text, "utf-7"), "utf-7", &written));
        EXPECT_EQ(written, utf7Text);
    } catch (const EncodeError &) {
    }
    EXPECT_EQ(encodeStrict(QString::fromUcs4(U"\U0001F600"), "utf-32-be"),
              bytesOf("\x00\x01\xF6\x00", 4));
    EXPECT_EQ(encodeStrict(QString::fromUcs4(U"\U0001F600"), "utf-16-le"),
              bytesOf("\x3D\xD8\x00\xDE", 4));
    try {
        encodeStrict("ab\ncd" + QString(QChar(0x20AC)), "latin-1");
        FAIL();
    } catch (const EncodeError &e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(FileIoLineEndings, Votes)
{
    struct Case {
        QString text;
        const char *expected;
    } cases[] = {
        {QString("a\r\n").repeated(5) + QString("b\n").repeated(5), "\n"},  // tie
        {QString("a\r\n").repeated(6) + QString("b\n").repeated(5), "\r\n"},
        {QString("a\r").repeated(3) + QString("b\n").repeated(2), "\r"},
        {"", "\n"},
        {"no break", "\n"},
        // Only the first 32768 characters count.
        {QString(32768, 'x') + QString("\r\n").repeated(10), "\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(determineLineEnding(c.text), QString::fromLatin1(c.expected));
}

TEST(FileIoIndentation, Votes)
{
    struct Case {
        const char *name;
        QString text;
        int indent;
        int trailing;
    } cases[] = {
        {"four spaces", "def f():\n    return 1\n\nclass A:\n    pass\n", 4, 0},
        {"tabs", "def f():\n\treturn 1\n\nif x:\n\tpass\n", -1, 0},
        {"no colon lines", "x = 1\ny = 2\n", 0, 0},
        {"blank line after colon", "if x:\n\n  y\nz\n", 2, 0},
        {"comment after colon is cut", "if x:  # why\n   y\nz\n", 3, 0},
        {"too few lines after the colon", "if x:\n    y", 0, 0},
        // A first space width counts 2 against 1 for a single tab vote.
        {"first space width beats one tab", "if a:\n\tb\nc\nif d:\n  e\nf\n", 2, 0},
        {"tabs win a tie, being counted first", "if a:\n\tb\nc\nif a:\n\tb\nc\nif d:\n  e\nf\n",
         -1, 0},
        {"trailing white space", "a \nb\t\nc\n", 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [indent, trailing] = determineIndentationAndTrailingWS(c.text);
        EXPECT_EQ(indent, c.indent);
        EXPECT_EQ(trailing, c.trailing);
    }
    EXPECT_EQ(determineIndentation("if a:\n\tb\nc\n"), -1);
}

TEST(FileIoEncodeDocument, DeclarationAndMarkDecide)
{
    struct Case {
        const char *name;
        QString text;
        const char *ending;
        bool useBom;
        QByteArray bytes;
        const char *encoding;
    } cases[] = {
        {"utf-8 without mark", "x\ny", "\n", false, "x\ny", "utf-8"},
        {"utf-8 with mark", "x\ny", "\r\n", true, "\xEF\xBB\xBFx\r\ny", "utf-8-sig"},
        {"declared latin-1 ignores the mark", "# coding: latin-1\n" + QString(QChar(0xE9)), "\r",
         true, "# coding: latin-1\r\xE9", "iso8859-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedText e = encodeDocumentText(c.text, c.ending, c.useBom);
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_EQ(e.encoding, QString::fromLatin1(c.encoding));
    }
}

// The one-pass encoder of a document's raw text works in blocks of sixteen and eight
// characters: random texts of every length around those blocks, with line breaks, white
// space, wide characters and surrogate pairs at every position, must give the bytes of the
// general encoder, and "no trailing white space" must be true when it is said.
TEST(FileIoEncodeDocument, RawOnePassMatchesTheGeneralEncoder)
{
    const QString alphabet = QStringLiteral("ab c\t\f") + QChar(0x2029) + QChar(0x2028) +
                             QChar(0x85) + QChar(0xE9) + QChar(0xA0) + QChar(0x4E2D) +
                             QChar(0x3000);
    const QString pair = QString::fromUcs4(U"\U0001F600");
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        QString raw;
        const int length = int(random() % 70);
        while (raw.size() < length) {
            const unsigned pick = random() % 40;
            if (pick < 26)
                raw += QChar('a' + pick); // mostly ASCII, as source code is
            else if (pick == 26)
                raw += pair;
            else
                raw += alphabet.at(int(pick - 27) % alphabet.size());
        }
        // Only the document's block breaks are line breaks; a U+2028 is a character.
        QString text = raw;
        text.replace(QChar(0x2029), '\n');
        ASSERT_EQ(rawToPlainText(raw), text);
        for (const char *ending : {"\n", "\r\n", "\r"}) {
            const bool bom = round % 2;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(round).arg(QString(ending).size()).toStdString());
            EncodedText fast;
            bool maybeTrailing = true;
            ASSERT_TRUE(encodeRawDocumentUtf8(raw, ending, bom, &fast, &maybeTrailing));
            const EncodedText general = encodeDocumentText(text, ending, bom);
            EXPECT_EQ(fast.bytes, general.bytes);
            EXPECT_EQ(fast.encoding, general.encoding);
            if (maybeTrailing)
                continue;
            for (const QString &line : text.split('\n'))
                EXPECT_FALSE(!line.isEmpty() && isTrailingBlank(line.back())) << line.toStdString();
        }
    }
    // A lone surrogate is left to the general encoder, which reports it.
    EncodedText out;
    bool maybeTrailing = false;
    EXPECT_FALSE(encodeRawDocumentUtf8(QString(QChar(0xD800)) + "x", "\n", false, &out,
                                       &maybeTrailing));
}

// A text document turns U+2029, U+FDD0 and U+FDD1 into block breaks: such characters go in
// as stand-ins that the text does not hold and come back exactly.
TEST(FileIoStandIns, StandInsAreUnusedNoncharactersAndComeBack)
{
    const QChar ps(0x2029), f0(0xFDD0), f1(0xFDD1), top(0xFDEF), next(0xFDEE);
    struct Case {
        const char *name;
        QString text;
        int pairs;
    } cases[] = {
        {"nothing to replace", QStringLiteral("a") + QChar(0x2028) + QChar(0x85) + "\f\nb", 0},
        {"a paragraph separator in a string", QStringLiteral("s = 'a") + ps + "b'\n", 1},
        {"all three", QString(ps) + f0 + f1 + ps, 3},
        {"the first candidates are taken by the text itself", QString(top) + next + ps, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StandIns s = chooseStandIns(c.text);
        EXPECT_EQ(s.originals.size(), c.pairs);
        const QString inDocument = withStandIns(c.text, s);
        for (QChar bad : {ps, f0, f1})
            EXPECT_FALSE(inDocument.contains(bad));
        for (QChar r : s.replacements)
            EXPECT_FALSE(c.text.contains(r));
        EXPECT_EQ(withoutStandIns(inDocument, s), c.text);
    }
    // Kept stand-ins stay (an undone text still reads right) unless the new text holds them.
    const StandIns first = chooseStandIns(QString(ps));
    EXPECT_EQ(chooseStandIns(QStringLiteral("plain"), first).replacements, first.replacements);
    const StandIns clash = chooseStandIns(QString(first.replacements) + ps, first);
    ASSERT_EQ(clash.originals, QString(ps));
    EXPECT_NE(clash.replacements, first.replacements);

    // Line and page separators inside the text are not blanks to strip from a line's end.
    for (const char16_t c : {u' ', u'\t', u'\u00A0', u'\u3000'})
        EXPECT_TRUE(isTrailingBlank(QChar(c)));
    for (const char16_t c : {u'\f', u'\v', u'\u001C', u'\u0085', u'\u2028', u'\u2029', u'x'})
        EXPECT_FALSE(isTrailingBlank(QChar(c)));
}

class FileIoSave : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(FileIoSave, ReplacesContentKeepsPermissionsAndLinks)
{
    const QString target = path("t.py");
    writeBytes(target, "old content\n");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
    writeFileAtomic(target, "new\n");
    EXPECT_EQ(ruva_test::readFile(target), QByteArray("new\n"));
    EXPECT_EQ(QFileInfo(target).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                  | QFileDevice::ReadGroup);

    const QString link = path("link.py");
    ASSERT_TRUE(QFile::link(target, link));
    writeFileAtomic(link, "through the link\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ruva_test::readFile(target), QByteArray("through the link\n"));
    // No temporary files are left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
}

TEST_F(FileIoSave, WriteFailureLeavesOldFileIntact)
{
    // A file size limit makes the write fail part way, as a full disk would.
    const QString target = path("big.py");
    const QByteArray old = QByteArray("old\n").repeated(100);
    writeBytes(target, old);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        writeFileAtomic(target, QByteArray(64 * 1024, 'x'));
    } catch (const FileIOError &) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(ruva_test::readFile(target), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Runs writeFileAtomic in a child process without the rights of an administrator, so that
// a folder without write permission really refuses (the test itself may run as root).
static int runUnprivilegedSave(const QString &file, const QByteArray &data)
{
    QProcess p;
    p.start(QStringLiteral(RUVA_HELPER_EXE),
            {QStringLiteral("save-unprivileged"), file, QString::fromLatin1(data)});
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitCode();
}

TEST_F(FileIoSave, UnwritableFolderAndFile)
{
    const QString sub = path("locked");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString target = sub + "/a.py";
    writeBytes(target, "keep me\n");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                   | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                   | QFileDevice::ExeOther);
    QFile::setPermissions(dir.path(), QFileInfo(dir.path()).permissions() | QFileDevice::ExeOther);

    EXPECT_EQ(runUnprivilegedSave(target, "overwritten\n"), 2); // refused
    EXPECT_EQ(ruva_test::readFile(target), QByteArray("keep me\n"));

    // The file itself writable: rewritten in place although the folder takes no new file.
    QFile::setPermissions(target, QFileInfo(target).permissions() | QFileDevice::WriteOther);
    EXPECT_EQ(runUnprivilegedSave(target, "in place\n"), 0);
    EXPECT_EQ(ruva_test::readFile(target), QByteArray("in place\n"));
    QFile::setPermissions(sub, QFileInfo(sub).permissions() | QFileDevice::WriteOwner);
}

TEST_F(FileIoSave, DirectoryAndUnreadable)
{
    EXPECT_THROW(writeFileAtomic(dir.path(), "x"), FileIOError);
    EXPECT_THROW(readFileBytes(path("missing.py")), FileIOError);
    EXPECT_EQ(fileModifyTime(path("missing.py")), 0.0);
}
