// RuvaEditor on real files in temporary folders: loading and saving by the encoding and
// line-ending rules, save failures, changes made by other programs answered through scripted
// dialogs, and the line commands as text-with-cursor tables.

#include "core/editor/fileio.h"
#include "support/files.h"
#include "support/markedtext.h"
#include "core/editor/ruvaeditor.h"
#include "support/dialoganswers.h"
#include "support/tempconfig.h"
#include "support/testapp.h"
#include "util/config.h"

#include <QDateTime>
#include <QFile>
#include <QMimeData>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace ruva;

namespace
{

using ruva_test::markedText;
using ruva_test::setMarkedText;

// ASSERT_TRUE in a void helper returns only from this helper, so a failed write is reported but
// the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(ruva_test::writeFile(path, bytes)) << path.toStdString();
}

// Passing n keeps embedded zero bytes, as in the UTF-16 case; without it the bytes stop at the
// first zero.
QByteArray bytesOf(const char *s, int n = -1) { return n < 0 ? QByteArray(s) : QByteArray(s, n); }



// Another program writes the file; its time moves on even within one clock tick.
void rewriteOutside(const QString &path, const QByteArray &data)
{
    // After writing, the old time plus five seconds is set, so a check that compares modification
    // times sees a newer time even if the rewrite lands in the same clock tick as the load.
    const QDateTime before = QFileInfo(path).lastModified();
    writeBytes(path, data);
    QFile f(path);
    // setFileTime needs an open file; ReadWrite opens it without truncating the bytes just
    // written.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(before.addSecs(5), QFileDevice::FileModificationTime);
}

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { ruva_test::app(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the bytes first and then opens them in an editor with no parent; the caller owns the
    // editor through the unique_ptr. Reusing a name overwrites the earlier file.
    std::unique_ptr<RuvaEditor> open(const QString &name, const QByteArray &bytes)
    {
        writeBytes(path(name), bytes);
        return std::unique_ptr<RuvaEditor>(createEditor(nullptr, path(name)));
    }

    ruva_test::TempConfig tempConfig;
    // A fresh folder for each test, deleted with the fixture, so file names can repeat across
    // tests.
    QTemporaryDir dir;
};

} // namespace

TEST_F(EditorTest, LoadEditSaveRoundTrips)
{
    // U+00E9, which Latin-1 writes as the single byte E9 and UTF-8 as C3 A9.
    const QString eAcute(QChar(0xE9));
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
        const char *lineEndings;
        bool useBom;
        QByteArray saved; // after appending "z" at the end
    } cases[] = {
        {"latin-1 declared under a #! line",
         bytesOf("#!/usr/bin/python\n# coding: latin-1\nx = '\xE9'\n"),
         "#!/usr/bin/python\n# coding: latin-1\nx = '" + eAcute + "'\n", "\n", false,
         bytesOf("#!/usr/bin/python\n# coding: latin-1\nx = '\xE9'\nz")},
        {"utf-8 with mark, no declaration", bytesOf("\xEF\xBB\xBFx = 1\r\ny = 2\r\n"),
         "x = 1\ny = 2\n", "\r\n", true, bytesOf("\xEF\xBB\xBFx = 1\r\ny = 2\r\nz")},
        {"utf-8 with mark and a latin-1 declaration saves latin-1 without mark",
         bytesOf("\xEF\xBB\xBF# coding: latin-1\n\xC3\xA9\n"), "# coding: latin-1\n" + eAcute + "\n",
         "\n", true, bytesOf("# coding: latin-1\n\xE9\nz")},
        {"cp1252", bytesOf("# coding: cp1252\r\ns = '\x80'\r\n"),
         "# coding: cp1252\ns = '" + QString(QChar(0x20AC)) + "'\n", "\r\n", false,
         bytesOf("# coding: cp1252\r\ns = '\x80'\r\nz")},
        {"mixed endings are unified", bytesOf("a\r\nb\r\nc\nd\r\n"), "a\nb\nc\nd\n", "\r\n", false,
         bytesOf("a\r\nb\r\nc\r\nd\r\nz")},
        {"old mac endings", bytesOf("a\rb\r"), "a\nb\n", "\r", false, bytesOf("a\rb\rz")},
        {"utf-16 keeps its mark as text and is written as utf-8",
         bytesOf("\xFF\xFEh\x00\n\x00", 6), QString(QChar(0xFEFF)) + "h\n", "\n", false,
         bytesOf("\xEF\xBB\xBFh\nz")},
        {"empty file gets LF", QByteArray(), "", "\n", false, bytesOf("z")},
    };
    // The configured default must not matter for a loaded file.
    config()->setPath("settings.defaultLineEndings", "CRLF");
    // Every case reuses round.py; open rewrites it with the case's bytes before loading.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open("round.py", c.bytes);
        EXPECT_EQ(editor->toPlainText(), c.text);
        // lineEndings() returns the actual characters, such as "\r\n", while the table gives them
        // as C strings.
        EXPECT_EQ(editor->lineEndings(), QString::fromLatin1(c.lineEndings));
        EXPECT_EQ(editor->useBom(), c.useBom);
        EXPECT_FALSE(editor->document()->isModified());
        EXPECT_EQ(editor->name(), "round.py");
        EXPECT_EQ(editor->id(), path("round.py"));
        // binaryDataFromFile holds the bytes as read, mark included, not the decoded text.
        EXPECT_EQ(*editor->binaryDataFromFile(), c.bytes);
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        // The z goes after the last line break, so each saved file ends in z with no line ending
        // after it.
        cursor.insertText("z");
        EXPECT_TRUE(editor->document()->isModified());
        EXPECT_TRUE(editor->save());
        // Mixed endings traced: "a\r\nb\r\nc\nd\r\n" loads as four \n lines with \r\n chosen, so
        // the save writes every break as \r\n, the lone \n included.
        EXPECT_EQ(ruva_test::readFile(path("round.py")), c.saved);
        EXPECT_FALSE(editor->document()->isModified());
        EXPECT_EQ(*editor->binaryDataFromFile(), c.saved);
        // Saving in a non-UTF-8 encoding clears the mark flag: the third case loads with useBom
        // true but declares latin-1, and ends the save with it false.
        if (!editor->encoding().startsWith("utf-8")) {
            EXPECT_FALSE(editor->useBom());
        }
    }
}

TEST_F(EditorTest, UndecodableFileOpensEscapedWithAWarning)
{
    ruva_test::DialogAnswers answers;
    // The warning box is answered with Ok before loading shows it.
    answers.button(QMessageBox::Ok);
    auto editor = open("bad.py", bytesOf("x = '\xE9\xFF'\n"));
    // The bytes E9 FF are not valid UTF-8, so each undecodable byte shows as a four-character \x
    // escape.
    EXPECT_EQ(editor->toPlainText(), "x = '\\xe9\\xff'\n");
    // The text no longer matches the file's bytes, so the document counts as modified; saving then
    // writes the escapes as plain ASCII.
    EXPECT_TRUE(editor->document()->isModified());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].title, "Error while loading text");
    EXPECT_EQ(answers.asked()[0].icon, QMessageBox::Warning);
    // The expected message is built from the path and the list of encodings that were tried, here
    // utf-8-sig alone.
    EXPECT_EQ(answers.asked()[0].text, decodeFallbackMessage(path("bad.py"), {"utf-8-sig"}));
    // Saved as plain text now: the escapes are characters.
    EXPECT_TRUE(editor->save());
    EXPECT_EQ(ruva_test::readFile(path("bad.py")), bytesOf("x = '\\xe9\\xff'\n"));
}

TEST_F(EditorTest, IndentationAndTrailingWhiteSpaceRules)
{
    // A default width of 3 differs from the four spaces in s.py, so the checks can tell a detected
    // width from the default.
    config()->setPath("settings.defaultIndentWidth", 3);
    auto spaces = open("s.py", "def f():\n    return 1\n\nclass A:\n    pass\n");
    EXPECT_TRUE(spaces->indentUsingSpaces());
    EXPECT_EQ(spaces->indentWidth(), 4);

    // With tab indentation the width falls back to the configured 3.
    auto tabs = open("t.py", "def f():\n\treturn 1\nx = 1\n");
    EXPECT_FALSE(tabs->indentUsingSpaces());
    EXPECT_EQ(tabs->indentWidth(), 3);

    // Nine lines with trailing white space: stripped when saving; ten: kept.
    auto nine = open("nine.py", QByteArray("a  \n").repeated(9) + "b\n");
    // Nine lines with trailing white space leave stripping on for this file.
    EXPECT_TRUE(nine->removeTrailingWS());
    nine->save();
    EXPECT_EQ(ruva_test::readFile(path("nine.py")), QByteArray("a\n").repeated(9) + "b\n");
    // One undo step brings the stripped white space back.
    nine->document()->undo();
    EXPECT_EQ(nine->toPlainText(), QString("a  \n").repeated(9) + "b\n");

    auto ten = open("ten.py", QByteArray("a  \n").repeated(10));
    // Ten such lines turn stripping off, so the save keeps every space.
    EXPECT_FALSE(ten->removeTrailingWS());
    ten->save();
    EXPECT_EQ(ruva_test::readFile(path("ten.py")), QByteArray("a  \n").repeated(10));
    // The global setting forces stripping.
    config()->setPath("settings.removeTrailingWhitespaceWhenSaving", 1);
    // The same editor, saved again after the global setting changed, now strips, although
    // removeTrailingWS() returned false for it.
    ten->save();
    EXPECT_EQ(ruva_test::readFile(path("ten.py")), QByteArray("a\n").repeated(10));
}

// Saving looks for trailing white space and lone surrogates eight characters at a time, with
// the remainder one by one: what sits in either part, and at the very end, must be found.
TEST_F(EditorTest, SavingFindsTrailingWhiteSpaceAndSurrogatesAnywhere)
{
    // Each line holds several full groups of eight characters besides a remainder.
    const QString pad = QStringLiteral("long_enough_name = 12345  # so that the fast part runs");
    struct Case {
        const char *what;
        QString text;
        QByteArray expected;
        // Ending names in the form setLineEndings takes; LF and no mark unless a case says
        // otherwise.
        const char *ending = "LF";
        bool bom = false;
    };
    const QByteArray padBytes = pad.toUtf8();
    // Each expected byte string is the text with trailing spaces, tabs, no-break and ideographic
    // spaces removed, breaks turned into the case's ending, and a mark where bom is set; a text
    // without a final break is saved without one.
    const Case cases[] = {
        {"tab in the short tail", "x = 1\t\ny", "x = 1\ny"},
        {"spaces on the last line", pad + "\nend   ", padBytes + "\nend"},
        {"space before a break in the middle", pad + " \n" + pad, padBytes + "\n" + padBytes},
        {"no-break space inside", pad + QChar(0xA0) + "\n" + pad, padBytes + "\n" + padBytes},
        {"ideographic space inside", pad + QChar(0x3000) + "\n" + pad + "\n",
         padBytes + "\n" + padBytes + "\n"},
        {"letters and empty lines stay", pad + "caf" + QChar(0xE9) + "\n\n\n" + pad + "\n",
         padBytes + "caf\xC3\xA9\n\n\n" + padBytes + "\n"},
        {"surrogate pair", pad + QString::fromUcs4(U"\U0001F600") + "\n" + pad,
         padBytes + "\xF0\x9F\x98\x80\n" + padBytes},
        {"CRLF and a mark", pad + " \n\n" + pad, "\xEF\xBB\xBF" + padBytes + "\r\n\r\n" + padBytes,
         "CRLF", true},
        {"CR", pad + "\n" + pad + "\n", padBytes + "\r" + padBytes + "\r", "CR"},
        {"declared Latin-1", "# coding: latin-1\n" + pad + QChar(0xE9) + "  \n",
         "# coding: latin-1\n" + padBytes + "\xE9\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from an empty c.py each time; the case's text, ending and mark are then set on
        // the editor.
        auto e = open("c.py", "");
        e->setPlainText(c.text);
        e->setLineEndings(c.ending);
        e->setUseBom(c.bom);
        ASSERT_TRUE(e->save());
        EXPECT_EQ(ruva_test::readFile(path("c.py")), c.expected);
    }

    // A lone surrogate is refused wherever it is, and the file keeps its bytes.
    for (int at : {3, int(pad.size()) + 5, 2 * int(pad.size()) - 2}) {
        SCOPED_TRACE(at);
        auto e = open("s.py", (pad + "\n" + pad).toUtf8());
        QTextCursor cursor(e->document());
        cursor.setPosition(at);
        // U+DC00 is a low surrogate with no high one before it.
        cursor.insertText(QString(QChar(0xDC00)));
        EXPECT_THROW(e->save(), EncodeError);
        EXPECT_EQ(ruva_test::readFile(path("s.py")), (pad + "\n" + pad).toUtf8());
        // The refused save leaves the document modified, so the edit is not taken as saved.
        EXPECT_TRUE(e->document()->isModified());
    }
}

// Only the document's own line breaks become line endings: every other character of the
// file comes back from a save exactly, wherever it sits (in a comment, inside a string
// literal, at the end of a line that the white-space rule strips), the stand-ins that the
// document needs for some of them included.
TEST_F(EditorTest, SavingWritesExactlyTheCharactersTheFileHad)
{
    struct Case {
        const char *name;
        QString text; // the file's text after the first line
        int lines;    // the document's lines
        const char *ending = "\n";
    };
    // Characters that Unicode treats as line or paragraph breaks or as space, which the file must
    // still keep as written.
    const QString ls(QChar(0x2028)), ps(QChar(0x2029)), nel(QChar(0x85)), nbsp(QChar(0xA0));
    // lines counts the document lines of the text, the empty one after the final break included:
    // "s = 'a" LS "b'\n" gives 2, so a line separator does not split a line there.
    const Case cases[] = {
        {"line separator in a comment", "# one" + ls + "two\nx = 1\n", 3},
        {"line separator in a string", "s = 'a" + ls + "b'\n", 2},
        {"paragraph separator in a string", "s = 'a" + ps + "b'\n", 2},
        {"next line and no-break spaces", "s = 'a" + nel + "b'" + nbsp + "# x" + nbsp + "y\n", 2},
        {"form feed line and separators ending lines", "a = 1\n\f\nb = 2" + nel + "\nc" + ls + "\n",
         5},
        {"frame marks and the first stand-in itself",
         "s = '" + QString(QChar(0xFDD0)) + QChar(0xFDEF) + ps + QChar(0xFDD1) + "'\n", 2},
        {"CRLF file", "s = 'a" + ls + ps + "b'\r\nt = 1\r\n", 3, "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets "x = 0" and the case's ending as its first line, so the edit below lands
        // away from the characters under test.
        const QByteArray bytes = ("x = 0" + QString(c.ending) + c.text).toUtf8();
        auto editor = open("chars.py", bytes);
        // Stripping is on, so the kept NEL and separators at line ends show that they are not
        // taken for trailing white space.
        ASSERT_TRUE(editor->removeTrailingWS());
        EXPECT_EQ(editor->document()->blockCount(), c.lines + 1);
        // Edited elsewhere: on the first line.
        QTextCursor cursor(editor->document());
        // An edit at the very start makes the document modified, so save really writes; the file
        // must be the old bytes with y in front.
        cursor.insertText("y");
        ASSERT_TRUE(editor->save());
        EXPECT_EQ(ruva_test::readFile(path("chars.py")), "y" + bytes);
        // saveCopy goes through the same conversion and gives the same bytes.
        editor->saveCopy(path("copy.py"));
        EXPECT_EQ(ruva_test::readFile(path("copy.py")), "y" + bytes);
        // fileText uses \n for every break, so the CRLF case is compared with its \r\n replaced.
        EXPECT_EQ(editor->fileText(), "yx = 0\n" + QString(c.text).replace("\r\n", "\n"));
    }

    // Shift+Return makes a line, also where auto-indent does not turn it into one.
    auto editor = open("keys.py", "a\n");
    editor->setAutoIndent(false);
    editor->moveCursor(QTextCursor::End);
    QKeyEvent shiftReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, "\r");
    QApplication::sendEvent(editor.get(), &shiftReturn);
    editor->insertPlainText("b");
    ASSERT_TRUE(editor->save());
    // The file gets a plain line ending where Shift+Return was pressed, between the empty line and
    // b.
    EXPECT_EQ(ruva_test::readFile(path("keys.py")), "a\n\nb");
}

TEST_F(EditorTest, NewDocumentsAndMissingFiles)
{
    std::unique_ptr<RuvaEditor> first(createEditor(nullptr));
    std::unique_ptr<RuvaEditor> second(createEditor(nullptr));
    // Names have the form "<tmp N>": mid(5) drops "<tmp " and chopped(1) drops ">", so "<tmp 7>"
    // gives 7, and the editor made just before must be number 6.
    const int n = second->name().mid(5).chopped(1).toInt();
    EXPECT_EQ(first->name(), QString("<tmp %1>").arg(n - 1));
    EXPECT_EQ(second->id(), second->name());
    EXPECT_TRUE(second->filename().isEmpty());
    // A new document starts modified, with stripping on and the python parser.
    EXPECT_TRUE(second->document()->isModified());
    EXPECT_TRUE(second->removeTrailingWS());
    EXPECT_EQ(second->parserName(), "python");
    try {
        second->save();
        // FAIL() is reached only if save returns instead of throwing.
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "No filename specified, and no filename known.");
    }
    // The first save makes it a file-backed document.
    second->setPlainText("print(1)\n");
    // Saving to a path makes it the editor's file: the name becomes the file name and modifyTime
    // is set.
    EXPECT_TRUE(second->save(path("new.py")));
    EXPECT_EQ(second->filename(), path("new.py"));
    EXPECT_EQ(second->name(), "new.py");
    EXPECT_GT(second->modifyTime(), 0);

    try {
        createEditor(nullptr, path("missing.py"));
        FAIL();
    } catch (const FileIOError &e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QString("File does not exist '%1'.").arg(path("missing.py")));
    }
    // A folder path is refused the same way as a missing file.
    EXPECT_THROW(createEditor(nullptr, dir.path()), FileIOError);

    try {
        // Only known style names are accepted; the error quotes the rejected name.
        second->setLineEndings("LFCR");
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Invalid line endings style 'LFCR'");
    }
    second->setLineEndings("CRLF");
    // The style is stored as its characters and named again by lineEndingsHumanReadable.
    EXPECT_EQ(second->lineEndings(), "\r\n");
    EXPECT_EQ(second->lineEndingsHumanReadable(), "CRLF");
}

TEST_F(EditorTest, LargeFileAsksFirst)
{
    // The threshold is shared by all editors, so it is saved here and restored at the end.
    const qint64 saved = RuvaEditor::largeFileThreshold();
    // At 10 bytes the 100-byte file counts as large, so each open asks.
    RuvaEditor::setLargeFileThreshold(10);
    writeBytes(path("big.py"), QByteArray(100, 'x'));
    {
        ruva_test::DialogAnswers answers;
        // Choice 1 cancels the open, which throws OpenCancelled; choice 0 goes on and loads the
        // whole text.
        answers.choice(1);
        EXPECT_THROW(createEditor(nullptr, path("big.py")), OpenCancelled);
        answers.choice(0);
        std::unique_ptr<RuvaEditor> editor(createEditor(nullptr, path("big.py")));
        EXPECT_EQ(editor->toPlainText(), QString(100, 'x'));
        // Both opens asked, the cancelled one included.
        EXPECT_EQ(answers.asked().size(), 2);
    }
    // Restored after the answers' scope has ended, so later tests see the threshold they started
    // with.
    RuvaEditor::setLargeFileThreshold(saved);
}

TEST_F(EditorTest, FailedSaveKeepsFileAndEditorState)
{
    auto editor = open("keep.py", "# coding: latin-1\nx = 1\n");
    // Kept to check that a failed save does not update the file time.
    const double time = editor->modifyTime();

    // A character that the declared encoding lacks: nothing is written.
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    // U+20AC has no Latin-1 byte.
    c.insertText(QString(QChar(0x20AC)));
    EXPECT_THROW(editor->save(), EncodeError);
    EXPECT_EQ(ruva_test::readFile(path("keep.py")), QByteArray("# coding: latin-1\nx = 1\n"));
    EXPECT_TRUE(editor->document()->isModified());

    // The write itself fails part way (a file size limit standing in for a full disk).
    editor->setPlainText("# coding: latin-1\nx = 1\n# " + QString(64 * 1024, 'y'));
    // Marked modified, which the failed saves must leave unchanged.
    editor->document()->setModified(true);
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; while it is
    // ignored, the write fails with an error instead.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limits;
    getrlimit(RLIMIT_FSIZE, &limits);
    rlimit small = limits;
    // Only the soft limit is lowered, so setrlimit can raise it back afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    int threw = 0;
    // Saving under a new name and saving to the editor's own file must both throw FileIOError;
    // threw counts them.
    for (const QString &target : {path("other.py"), QString()}) {
        try {
            editor->save(target);
        } catch (const FileIOError &) {
            ++threw;
        }
    }
    // The limit is restored before the signal handler, so no large write can happen while SIGXFSZ
    // would end the process again.
    setrlimit(RLIMIT_FSIZE, &limits);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(threw, 2);
    // The original file keeps its bytes, the new name is never created, and the editor keeps its
    // file, name, modified state, time and loaded bytes.
    EXPECT_EQ(ruva_test::readFile(path("keep.py")), QByteArray("# coding: latin-1\nx = 1\n"));
    EXPECT_FALSE(QFile::exists(path("other.py")));
    EXPECT_EQ(editor->filename(), path("keep.py"));
    EXPECT_EQ(editor->name(), "keep.py");
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(editor->modifyTime(), time);
    EXPECT_EQ(*editor->binaryDataFromFile(), QByteArray("# coding: latin-1\nx = 1\n"));
}

TEST_F(EditorTest, SaveCopyLeavesTheDocumentAlone)
{
    auto editor = open("orig.py", "a\r\n");
    // The text now has two lines, and the editor keeps the CRLF style found when loading.
    editor->setPlainText("a\nb\n");
    editor->document()->setModified(true);
    const double time = editor->modifyTime();
    editor->saveCopy(path("copy.py"));
    // The copy uses the editor's ending: "a\nb\n" becomes "a\r\nb\r\n".
    EXPECT_EQ(ruva_test::readFile(path("copy.py")), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(editor->filename(), path("orig.py"));
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(editor->modifyTime(), time);
    // Nothing about the editor moves to the copy: file, modified state, time and loaded bytes stay
    // as they were.
    EXPECT_EQ(*editor->binaryDataFromFile(), QByteArray("a\r\n"));
}

TEST_F(EditorTest, ExternalChangeOfACleanDocument)
{
    struct Case {
        const char *name;
        // An index into the choices list: 0 is Always reload, 1 is Reload, 2 is Keep this version;
        // -1 is the case named box closed.
        int choice;
        bool reloaded;
        bool alwaysReload;
    } cases[] = {
        {"reload", 1, true, false},
        {"keep this version", 2, false, false},
        {"box closed", -1, false, false},
        {"always reload", 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with automatic reloading off, since the last case turns it on.
        config()->setPath("advanced.autoReloadFilesInEditor", 0);
        auto editor = open("ext.py", "old\n");
        rewriteOutside(path("ext.py"), "new\n");
        ruva_test::DialogAnswers answers;
        answers.choice(c.choice);
        if (c.alwaysReload)
            answers.button(QMessageBox::Ok);
        editor->checkAndHandleExternalFileModifications();
        ASSERT_GE(answers.asked().size(), 1);
        const Question &q = answers.asked()[0];
        EXPECT_EQ(q.title, "File was changed");
        EXPECT_EQ(q.text, "File has been modified outside of the editor:\n" + path("ext.py"));
        EXPECT_EQ(q.informativeText, "Do you want to reload?");
        EXPECT_EQ(q.choices, QStringList({"Always reload", "Reload", "Keep this version"}));
        // Reload, index 1, is the default.
        EXPECT_EQ(q.defaultChoice, 1);
        EXPECT_EQ(editor->toPlainText(), c.reloaded ? "new\n" : "old\n");
        // Keeping the old text marks the document modified, since it now differs from the file; a
        // reload clears that.
        EXPECT_EQ(editor->document()->isModified(), !c.reloaded);
        // Only Always reload writes 1 to the setting.
        EXPECT_EQ(config()->getPath("advanced.autoReloadFilesInEditor").intOr(0),
                  c.alwaysReload ? 1 : 0);
        if (c.alwaysReload) {
            ASSERT_EQ(answers.asked().size(), 2);
            EXPECT_EQ(answers.asked()[1].title, "Always reload");
        }
        // The same change is reported once.
        editor->checkAndHandleExternalFileModifications();
        EXPECT_EQ(answers.pending(), 0);
    }

    // With automatic reloading there is no question at all.
    auto editor = open("auto.py", "old\n");
    rewriteOutside(path("auto.py"), "newer\n");
    // Turned on after the change is written; the next check reloads without any box.
    config()->setPath("advanced.autoReloadFilesInEditor", 1);
    ruva_test::DialogAnswers none;
    editor->checkAndHandleExternalFileModifications();
    EXPECT_EQ(editor->toPlainText(), "newer\n");
    EXPECT_TRUE(none.asked().isEmpty());
}

TEST_F(EditorTest, ExternalChangeOfADirtyDocumentAndSameBytes)
{
    auto editor = open("dirty.py", "line1\nline2\nline3\n");
    editor->gotoLine(3);
    // The typed text makes the document dirty, so the question says the file was also changed and
    // offers no Always reload.
    editor->textCursor().insertText("mine ");
    rewriteOutside(path("dirty.py"), "theirs1\ntheirs2\ntheirs3\n");
    {
        ruva_test::DialogAnswers answers;
        answers.choice(0); // Reload
        editor->checkAndHandleExternalFileModifications();
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0].text,
                  "File has also been modified outside of the editor:\n" + path("dirty.py"));
        EXPECT_EQ(answers.asked()[0].choices, QStringList({"Reload", "Keep this version"}));
        EXPECT_EQ(editor->toPlainText(), "theirs1\ntheirs2\ntheirs3\n");
        EXPECT_EQ(editor->textCursor().blockNumber(), 2); // the cursor's line is kept
        // After a reload the document matches the file again.
        EXPECT_FALSE(editor->document()->isModified());
    }
    // Rewritten with identical bytes: no question, nothing changes.
    rewriteOutside(path("dirty.py"), "theirs1\ntheirs2\ntheirs3\n");
    ruva_test::DialogAnswers none;
    editor->checkAndHandleExternalFileModifications();
    EXPECT_TRUE(none.asked().isEmpty());
    // A file that disappeared is no change; saving recreates it.
    QFile::remove(path("dirty.py"));
    // A missing file raises no question and leaves the text as it is.
    editor->checkAndHandleExternalFileModifications();
    EXPECT_TRUE(editor->save());
    EXPECT_EQ(ruva_test::readFile(path("dirty.py")), QByteArray("theirs1\ntheirs2\ntheirs3\n"));
}

TEST_F(EditorTest, FocusInChecksAfterTheFocusEvent)
{
    auto editor = open("focus.py", "a\n");
    rewriteOutside(path("focus.py"), "b\n");
    ruva_test::DialogAnswers answers;
    // With a clean document, 1 is Reload in the three-choice list.
    answers.choice(1);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(editor.get(), &focusIn);
    // The box must not be shown while the focus event is being handled; it comes later from the
    // event loop.
    EXPECT_TRUE(answers.asked().isEmpty()); // not inside the focus event
    // waitFor holds the test until the question has been asked; the reload follows from the
    // answer.
    EXPECT_TRUE(ruva_test::waitFor([&] { return answers.asked().size() == 1; }));
    EXPECT_EQ(editor->toPlainText(), "b\n");
}

TEST_F(EditorTest, SavingOverAnExternalChangeAsks)
{
    auto editor = open("over.py", "a\n");
    editor->setPlainText("mine\n");
    rewriteOutside(path("over.py"), "theirs\n");
    ruva_test::DialogAnswers answers;
    answers.choice(1); // Cancel saving
    // Cancelling makes save return false without writing.
    EXPECT_FALSE(editor->save());
    EXPECT_EQ(ruva_test::readFile(path("over.py")), QByteArray("theirs\n"));
    EXPECT_TRUE(editor->document()->isModified());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked()[0].text,
              "File has also been modified outside of the Ruva editor:\n" + path("over.py"));
    EXPECT_EQ(answers.asked()[0].choices, QStringList({"Overwrite file", "Cancel saving"}));
    // Cancel saving, index 1, is the default.
    EXPECT_EQ(answers.asked()[0].defaultChoice, 1);

    // A second outside change brings a new question; Overwrite writes the editor's text over it.
    rewriteOutside(path("over.py"), "theirs again\n");
    answers.choice(0); // Overwrite file
    EXPECT_TRUE(editor->save());
    EXPECT_EQ(ruva_test::readFile(path("over.py")), QByteArray("mine\n"));
    EXPECT_FALSE(editor->document()->isModified());
}

TEST_F(EditorTest, LineCommands)
{
    using Command = void (RuvaEditor::*)();
    // In before and after, | marks the cursor and ^ the other end of the selection; the comment
    // column is the smallest indent of the lines, so "  a", "    b", "", "  c" give column 2, b
    // keeps its extra two spaces after "# ", and the empty line becomes "  # ".
    struct Case {
        const char *name;
        Command command;
        bool spaces;
        const char *before;
        const char *after;
    } cases[] = {
        {"comment at the smallest indent", &RuvaEditor::commentCode, true,
         "^  a\n    b\n\n  c|\n", "^  # a\n  #   b\n  # \n  # c|\n"},
        {"comment one line", &RuvaEditor::commentCode, true, "x = |1\n", "# x = |1\n"},
        {"comment with tabs", &RuvaEditor::commentCode, false, "^\ta\n\t\tb|", "^\t# a\n\t# \tb|"},
        {"uncomment", &RuvaEditor::uncommentCode, true, "^  # a\n#b\nx # c\n  #  d|",
         "^  a\nb\nx # c\n   d|"},
        {"toggle comments all", &RuvaEditor::toggleCommentCode, true, "^# a\n  # b|",
         "^# # a\n#   # b|"},
        {"toggle uncomments", &RuvaEditor::toggleCommentCode, true, "^# a\n# b|", "^a\nb|"},
        {"selection ending at a line start leaves that line", &RuvaEditor::toggleCommentCode,
         true, "^a\n|b", "^# a\n|b"},
        {"delete the cursor's line", &RuvaEditor::deleteLines, true, "a\nb|b\nc", "a\n|c"},
        {"delete the last line", &RuvaEditor::deleteLines, true, "a\nb|", "a\n|"},
        {"delete selected lines", &RuvaEditor::deleteLines, true, "a\nb^b\nc|c\nd", "a\n|d"},
        {"duplicate a line", &RuvaEditor::duplicateLines, true, "a\nb|\nc", "a\nb\nb|\nc"},
        {"duplicate the last line without a break", &RuvaEditor::duplicateLines, true, "a\nb|",
         "a\nb\nb|"},
        {"duplicate selected lines", &RuvaEditor::duplicateLines, true, "^a\nb\n|c",
         "a\nb\n^a\nb\n|c"},
    };
    // One untitled editor serves all cases; setMarkedText replaces its text and selection each
    // time.
    std::unique_ptr<RuvaEditor> editor(createEditor(nullptr));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->setIndentUsingSpaces(c.spaces);
        setMarkedText(*editor, QString::fromUtf8(c.before));
        (editor.get()->*c.command)();
        EXPECT_EQ(markedText(*editor), QString::fromUtf8(c.after));
        // One undo step takes it back.
        editor->document()->undo();
        QString plain = QString::fromUtf8(c.before);
        // The markers are removed to get the plain text of before.
        EXPECT_EQ(editor->toPlainText(), plain.remove('|').remove('^'));
    }
}

TEST_F(EditorTest, GotoDefinitionAsksTheShell)
{
    QStringList commands, written;
    std::unique_ptr<RuvaEditor> editor(createEditor(nullptr));
    // The provider is called on demand and returns the shell's two callbacks, which record what
    // they receive.
    editor->setShellProvider([&]() -> std::optional<EditorShell> {
        EditorShell shell;
        shell.executeCommand = [&](const QString &t) { commands << t; };
        shell.write = [&](const QString &t) { written << t; };
        return shell;
    });
    setMarkedText(*editor, "x = comp|ute(1)");
    // A plain identifier under the cursor becomes an open command for the shell.
    editor->gotoDef();
    setMarkedText(*editor, "x = ^a.b| + 1");
    // The selection a.b is not one identifier, so a message is written instead of a command.
    editor->gotoDef();
    editor->setShellProvider({});
    editor->gotoDef(); // no shell stack: nothing
    EXPECT_EQ(commands, QStringList({"open compute\n"}));
    EXPECT_EQ(written, QStringList({"Invalid identifier 'a.b'\n"}));
}

TEST_F(EditorTest, RunHighlightAndDroppedFiles)
{
    std::unique_ptr<RuvaEditor> editor(createEditor(nullptr));
    editor->setPlainText("a = 1\nb = 2\n");
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // The first line, selected, is shown as the run highlight.
    editor->showRunCursor(c);
    ASSERT_EQ(editor->extraSelections().size(), 1);
    EXPECT_EQ(editor->extraSelections()[0].cursor.selectedText(), "a = 1");
    // The highlight clears itself later through the event loop; waitFor lets that happen.
    EXPECT_TRUE(ruva_test::waitFor([&] { return editor->extraSelections().isEmpty(); }));

    QList<QUrl> dropped;
    // Dropped URLs reach listeners through urlsDropped; the lambda keeps the last list.
    QObject::connect(editor.get(), &RuvaEditor::urlsDropped,
                     [&](const QList<QUrl> &urls) { dropped = urls; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("x.py"))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    // The editor accepts a drag that carries file URLs.
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(editor->viewport(), &drop);
    EXPECT_EQ(dropped, QList<QUrl>({QUrl::fromLocalFile(path("x.py"))}));
    EXPECT_EQ(editor->toPlainText(), "a = 1\nb = 2\n"); // nothing inserted
}
