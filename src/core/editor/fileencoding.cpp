/*
 * Decides how a source file's bytes become text and how text goes back to bytes, and refuses any
 * text that would not survive the round trip unchanged. Loading builds a short candidate list from
 * a byte-order mark and from a coding comment in the first two lines, which is searched in an
 * ASCII view of the first 200 bytes. It tries each candidate with decodeStrict and escapes the
 * bytes as \xNN when all of them fail. Saving expands line feeds, reads the declaration from the
 * result and passes it to encodeStrict, which raises EncodeError at the first character it cannot
 * write. Every name goes through canonicalEncoding first, so UTF, ASCII, Latin-1 and cp1252
 * spellings reach the hand-written coders and only other names reach QTextCodec.
 */
#include "core/editor/fileencoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>
#include <vector>

namespace ruva
{

namespace
{

// The canonical UTF-8 names. decodeStrict and encodeStrict compare canonical names against these,
// so they must match the table keys exactly.
const QString kUtf8 = QStringLiteral("utf-8");
const QString kUtf8Sig = QStringLiteral("utf-8-sig");

// Encodings decoded and encoded here rather than by Qt's codecs, so that their strict
// rules hold whatever codec back end Qt was built with.
const QHash<QString, QString> &aliasTable()
{
    // Built once, on the first call. Every canonical name is also its own key, so
    // canonicalEncoding returns an already canonical name unchanged.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        auto add = [&t](const QString &canonical, std::initializer_list<const char *> names) {
            t.insert(canonical, canonical);
            for (const char *n : names)
                t.insert(QString::fromLatin1(n), canonical);
        };
        add(kUtf8, {"utf8", "u8", "utf", "utf8-ucs2", "utf8-ucs4", "cp65001"});
        add(kUtf8Sig, {"utf8-sig"});
        add(QStringLiteral("utf-16"), {"utf16", "u16"});
        add(QStringLiteral("utf-16-le"), {"utf-16le", "utf16le", "utf16-le", "unicodelittleunmarked"});
        add(QStringLiteral("utf-16-be"), {"utf-16be", "utf16be", "utf16-be", "unicodebigunmarked"});
        add(QStringLiteral("utf-32"), {"utf32", "u32"});
        add(QStringLiteral("utf-32-le"), {"utf-32le", "utf32le", "utf32-le"});
        add(QStringLiteral("utf-32-be"), {"utf-32be", "utf32be", "utf32-be"});
        add(QStringLiteral("ascii"), {"us-ascii", "646", "us", "ansi-x3.4-1968", "iso646-us"});
        add(QStringLiteral("iso8859-1"), {"latin-1", "latin1", "latin", "l1", "iso-8859-1",
                                          "iso8859", "8859", "cp819", "iso-ir-100",
                                          "csisolatin1", "iso-8859-1:1987"});
        add(QStringLiteral("cp1252"), {"windows-1252", "windows1252", "1252"});
        return t;
    }();
    return table;
}

// Produces the lookup key for aliasTable: the name is trimmed and lower-cased, and underscores and
// spaces become hyphens, so " UTF_8" and "utf 8" both give "utf-8".
QString normaliseEncodingName(const QString &name)
{
    QString n = name.trimmed().toLower();
    n.replace(QLatin1Char('_'), QLatin1Char('-'));
    n.replace(QLatin1Char(' '), QLatin1Char('-'));
    return n;
}

// cp1252 bytes 0x80..0x9F; 0 marks the five bytes that the code page leaves undefined.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Accepts only well-formed UTF-8. The lead byte fixes how many continuation bytes follow and the
// allowed range of the first one, which rejects overlong forms (C0, C1, E0 80..9F, F0 80..8F),
// encoded surrogates and code points above U+10FFFF. A sequence cut off by the end of the array
// fails, and an empty array passes.
bool validUtf8(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1;
        else if (b == 0xE0)
            need = 2, lo = 0xA0;
        else if (b == 0xED)
            need = 2, hi = 0x9F; // no encoded surrogates
        else if (b >= 0xE1 && b <= 0xEF)
            need = 2;
        else if (b == 0xF0)
            need = 3, lo = 0x90;
        else if (b >= 0xF1 && b <= 0xF3)
            need = 3;
        else if (b == 0xF4)
            need = 3, hi = 0x8F;
        else
            return false;
        // The last continuation byte sits at i + need, so it must be below n. For "C3 A9" at the
        // end (i = 0, need = 1, n = 2) the test 1 >= 2 is false and the pair is read.
        if (i + need >= n)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (int k = 2; k <= need; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += need + 1;
    }
    return true;
}

// Reads code units in the given byte order. An odd byte count or any unpaired surrogate rejects
// the whole input and leaves *text untouched. A byte-order mark gets no special treatment, so one
// at the start stays as U+FEFF.
bool decodeUtf16(const QByteArray &bytes, bool bigEndian, QString *text)
{
    if (bytes.size() % 2)
        return false;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size() / 2;
    // Leaving the buffer uninitialized is fine because the loop writes every unit.
    QString out(n, Qt::Uninitialized);
    QChar *d = out.data();
    for (int i = 0; i < n; ++i) {
        const char16_t u = bigEndian ? char16_t(s[2 * i] << 8 | s[2 * i + 1])
                                     : char16_t(s[2 * i + 1] << 8 | s[2 * i]);
        d[i] = QChar(u);
    }
    // Lone surrogates are invalid input.
    for (int i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate()) {
            if (i + 1 >= n || !d[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (d[i].isLowSurrogate()) {
            return false;
        }
    }
    *text = std::move(out);
    return true;
}

// Each group of four bytes must hold a scalar value: at most U+10FFFF and not a surrogate. Values
// above U+FFFF become a surrogate pair, so little-endian "00 F6 01 00" gives 0x1F600 and then D83D
// DE00.
bool decodeUtf32(const QByteArray &bytes, bool bigEndian, QString *text)
{
    if (bytes.size() % 4)
        return false;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size() / 4;
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const unsigned char *p = s + 4 * i;
        // The first byte is widened to char32_t before the shift by 24, so a lead byte of 0x80 or
        // more cannot overflow a signed int.
        const char32_t u = bigEndian ? char32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                     : char32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        if (QChar::requiresSurrogates(u)) {
            out.append(QChar(QChar::highSurrogate(u)));
            out.append(QChar(QChar::lowSurrogate(u)));
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    *text = std::move(out);
    return true;
}

// Reports the whole code point when pos starts a valid surrogate pair, and otherwise the single
// unit. The position counts UTF-16 units, and the line is the number of line feeds before pos,
// plus one. Code points print with at least four lower-case hex digits, so U+E9 appears as
// "U+00e9".
[[noreturn]] void throwEncodeError(const QString &encoding, const QString &text, int pos,
                                   const QString &reason)
{
    const uint code = text.at(pos).isHighSurrogate() && pos + 1 < text.size()
                              && text.at(pos + 1).isLowSurrogate()
                          ? QChar::surrogateToUcs4(text.at(pos), text.at(pos + 1))
                          : text.at(pos).unicode();
    const int line = text.leftRef(pos).count(QLatin1Char('\n')) + 1;
    throw EncodeError(QStringLiteral("'%1' codec can't encode character U+%2 in position %3 "
                                     "(line %4): %5")
                          .arg(encoding)
                          .arg(code, 4, 16, QLatin1Char('0'))
                          .arg(pos)
                          .arg(line)
                          .arg(reason));
}

// Position of the first lone surrogate, or -1.
int firstLoneSurrogate(const QString &text)
{
    // Surrogates are rare: a branch-free sweep first, the exact walk only when there are any.
    const ushort *p = text.utf16();
    const int n = text.size();
    bool any = false;
    // The mask 0xF800 keeps the top five bits, and every unit in D800..DFFF, high or low half,
    // gives 0xD800.
    for (int i = 0; i < n; ++i)
        any |= (p[i] & 0xF800) == 0xD800;
    if (!any)
        return -1;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A high half followed by a low half is a valid pair and both are skipped. Any other
        // surrogate is returned at its own index.
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            return i;
        }
        if (c.isLowSurrogate())
            return i;
    }
    return -1;
}

// Writes each UTF-16 unit as two bytes after the existing contents, high byte first for
// big-endian. Surrogate pairs pass through as their two units; encodeStrict rejects lone halves
// before calling this.
void appendUtf16(QByteArray &out, const QString &text, bool bigEndian)
{
    const int base = out.size();
    out.resize(base + 2 * text.size());
    char *d = out.data() + base;
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        d[2 * i + (bigEndian ? 0 : 1)] = char(u >> 8);
        d[2 * i + (bigEndian ? 1 : 0)] = char(u & 0xFF);
    }
}

// toUcs4 joins surrogate pairs into code points before each is written as four bytes. k = 0 is the
// most significant byte; it goes first for big-endian and last for little-endian.
void appendUtf32(QByteArray &out, const QString &text, bool bigEndian)
{
    const QVector<uint> codes = text.toUcs4();
    const int base = out.size();
    out.resize(base + 4 * codes.size());
    char *d = out.data() + base;
    for (int i = 0; i < codes.size(); ++i) {
        const uint u = codes[i];
        char *p = d + 4 * i;
        for (int k = 0; k < 4; ++k)
            p[bigEndian ? k : 3 - k] = char((u >> (8 * (3 - k))) & 0xFF);
    }
}

} // namespace

// The longer marks are tested first. The UTF-32-LE mark "FF FE 00 00" begins with the UTF-16-LE
// mark "FF FE", so this order decides between them. An empty or short array gives a null string.
QString getEncodingFromBom(const QByteArray &bytes)
{
    auto starts = [&bytes](const char *mark, int n) {
        return bytes.size() >= n && memcmp(bytes.constData(), mark, size_t(n)) == 0;
    };
    if (starts("\x00\x00\xFE\xFF", 4))
        return QStringLiteral("utf-32-be");
    if (starts("\xFF\xFE\x00\x00", 4))
        return QStringLiteral("utf-32-le");
    if (starts("\xEF\xBB\xBF", 3))
        return kUtf8Sig;
    if (starts("\xFE\xFF", 2))
        return QStringLiteral("utf-16-be");
    if (starts("\xFF\xFE", 2))
        return QStringLiteral("utf-16-le");
    return QString();
}

// Resolves a name in three steps: the alias table, then Qt's codec lookup, then the alias table
// again on the codec's own normalised name, so a name Qt maps to UTF-8 still lands on "utf-8". For
// example, "Windows_1252" normalises to "windows-1252", which is an alias of "cp1252". An empty
// name, or one Qt does not know, gives a null string.
QString canonicalEncoding(const QString &name)
{
    const QString n = normaliseEncodingName(name);
    if (n.isEmpty())
        return QString();
    const auto it = aliasTable().constFind(n);
    if (it != aliasTable().constEnd())
        return it.value();
    QTextCodec *codec = QTextCodec::codecForName(n.toLatin1());
    if (!codec)
        return QString();
    const QString qtName = normaliseEncodingName(QString::fromLatin1(codec->name()));
    const auto again = aliasTable().constFind(qtName);
    return again != aliasTable().constEnd() ? again.value() : qtName;
}

// Every byte of 0x80 or more becomes U+FFFD, so multibyte text cannot form part of an encoding
// name, since the declaration pattern allows only ASCII letters, digits and "-_.". NUL bytes and
// other ASCII pass through.
QString asciiHead(const QByteArray &bytes)
{
    const int n = std::min(200, bytes.size());
    QString out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes.at(i));
        out[i] = b < 0x80 ? QChar(b) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Looks only at the first two lines, split on CRLF, CR or LF. For "# -*- coding: latin-1 -*-" the
// capture "latin-1" becomes "iso8859-1". A declared name that canonicalEncoding does not know
// gives "utf-8" rather than an error.
QString getEncodingFromMagic(const QString &text)
{
    static const QRegularExpression declaration(
        QStringLiteral("^[ \\t\\f]*#.*?coding[:=][ \\t]*([-_.a-zA-Z0-9]+)"));
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = text.split(lineBreak);
    for (int i = 0; i < std::min(2, int(lines.size())); ++i) {
        const QString &line = lines[i];
        const QRegularExpressionMatch m = declaration.match(line);
        if (m.hasMatch()) {
            const QString canonical = canonicalEncoding(m.captured(1));
            return canonical.isEmpty() ? kUtf8 : canonical;
        }
        // Code before a declaration ends the search.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (!line.left(hash < 0 ? line.size() : hash).trimmed().isEmpty())
            break;
    }
    return kUtf8;
}

// Dispatches on the canonical name: UTF, ASCII, Latin-1 and cp1252 use the coders above, and any
// other name goes to a QTextCodec. Every branch assigns *text only after the bytes have passed its
// checks. For example, "EF BB BF 41" gives "A" as utf-8-sig and gives U+FEFF followed by "A" as
// utf-8.
bool decodeStrict(const QByteArray &bytes, const QString &encodingName, QString *text)
{
    const QString enc = canonicalEncoding(encodingName);
    if (enc == kUtf8 || enc == kUtf8Sig) {
        if (!validUtf8(bytes))
            return false;
        // "utf-8-sig" drops one leading mark, plain "utf-8" keeps it as text. QString::fromUtf8
        // would drop one on its own (and its QByteArray overload stops at a NUL byte); the
        // codec without header handling keeps every character.
        const QByteArray body = enc == kUtf8Sig && bytes.startsWith("\xEF\xBB\xBF")
                                    ? bytes.mid(3)
                                    : bytes;
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        *text = QTextCodec::codecForMib(106)->toUnicode(body.constData(), body.size(), &state);
        return true;
    }
    if (enc == QLatin1String("utf-16-le") || enc == QLatin1String("utf-16-be"))
        return decodeUtf16(bytes, enc.endsWith(QLatin1String("be")), text);
    if (enc == QLatin1String("utf-32-le") || enc == QLatin1String("utf-32-be"))
        return decodeUtf32(bytes, enc.endsWith(QLatin1String("be")), text);
    // Without a mark, "utf-16" data is read as little-endian. A mark sets the byte order and is
    // removed before decoding.
    if (enc == QLatin1String("utf-16")) {
        if (bytes.startsWith("\xFE\xFF"))
            return decodeUtf16(bytes.mid(2), true, text);
        if (bytes.startsWith("\xFF\xFE"))
            return decodeUtf16(bytes.mid(2), false, text);
        return decodeUtf16(bytes, false, text);
    }
    // The same rule applies to four-byte units: a mark picks the order and is removed, and
    // unmarked data is read as little-endian.
    if (enc == QLatin1String("utf-32")) {
        if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
            return decodeUtf32(bytes.mid(4), true, text);
        if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
            return decodeUtf32(bytes.mid(4), false, text);
        return decodeUtf32(bytes, false, text);
    }
    // ASCII is Latin-1 restricted to bytes below 0x80, so once the scan passes, fromLatin1 gives
    // the same characters.
    if (enc == QLatin1String("ascii")) {
        for (char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        *text = QString::fromLatin1(bytes.constData(), bytes.size());
        return true;
    }
    // Every byte value is a Latin-1 character, so this branch never fails. A candidate list in
    // decodeFileBytes that holds it therefore never reaches the fallback.
    if (enc == QLatin1String("iso8859-1")) {
        *text = QString::fromLatin1(bytes.constData(), bytes.size());
        return true;
    }
    // Bytes below 0x80 and from 0xA0 upward map to the code point of the same value. Bytes
    // 0x80..0x9F go through kCp1252High, and a zero entry there fails the whole decode.
    if (enc == QLatin1String("cp1252")) {
        QString out(bytes.size(), Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes.at(i));
            char16_t u = b;
            if (b >= 0x80 && b <= 0x9F) {
                u = kCp1252High[b - 0x80];
                if (!u)
                    return false;
            }
            out[i] = QChar(u);
        }
        *text = std::move(out);
        return true;
    }
    QTextCodec *codec = enc.isEmpty() ? nullptr : QTextCodec::codecForName(enc.toLatin1());
    if (!codec)
        return false;
    // IgnoreHeader keeps a leading mark as text. invalidChars counts the bytes the codec rejected,
    // and remainingChars counts an incomplete sequence left at the end.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString out = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    // Some codecs (UTF-7 among them) put U+FFFD in place of invalid bytes without counting
    // them; such text would be saved with the bytes lost.
    if (out.contains(QChar(QChar::ReplacementCharacter))) {
        // The round trip runs only when U+FFFD appears, since a file can legitimately hold that
        // character. The text is then kept only if encoding it gives back exactly the input bytes.
        QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
        if (codec->fromUnicode(out.constData(), out.size(), &back) != bytes)
            return false;
    }
    *text = std::move(out);
    return true;
}

// Encodes text in the canonically named encoding or throws EncodeError. The lone-surrogate check
// covers every "utf-" encoding before dispatch. Unmarked "utf-16" and "utf-32" are written
// little-endian behind a mark, which matches how decodeStrict reads unmarked data.
QByteArray encodeStrict(const QString &text, const QString &encodingName)
{
    const QString enc = canonicalEncoding(encodingName);
    const bool unicode = enc.startsWith(QLatin1String("utf-"));
    if (unicode) {
        const int bad = firstLoneSurrogate(text);
        if (bad >= 0)
            throwEncodeError(enc, text, bad, QStringLiteral("surrogates not allowed"));
    }
    QByteArray out;
    if (enc == kUtf8)
        return text.toUtf8();
    if (enc == kUtf8Sig)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (enc == QLatin1String("utf-16-le") || enc == QLatin1String("utf-16-be")) {
        appendUtf16(out, text, enc.endsWith(QLatin1String("be")));
        return out;
    }
    if (enc == QLatin1String("utf-16")) {
        out = QByteArray("\xFF\xFE");
        appendUtf16(out, text, false);
        return out;
    }
    if (enc == QLatin1String("utf-32-le") || enc == QLatin1String("utf-32-be")) {
        appendUtf32(out, text, enc.endsWith(QLatin1String("be")));
        return out;
    }
    if (enc == QLatin1String("utf-32")) {
        out = QByteArray("\xFF\xFE\x00\x00", 4);
        appendUtf32(out, text, false);
        return out;
    }
    // The limit is 0x80 for ASCII and 0x100 for Latin-1, and the first character at or above it is
    // reported. For example, "é" (U+00E9) under ascii gives "ordinal not in range(128)".
    if (enc == QLatin1String("ascii") || enc == QLatin1String("iso8859-1")) {
        const ushort limit = enc == QLatin1String("ascii") ? 0x80 : 0x100;
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i).unicode() >= limit)
                throwEncodeError(enc, text, i,
                                 QStringLiteral("ordinal not in range(%1)").arg(limit));
        return text.toLatin1();
    }
    // Code points below 0x80 and in 0xA0..0xFF are written as bytes of the same value. Any other
    // code point is searched for among the nonzero entries of kCp1252High, and the matching index
    // plus 0x80 becomes the byte.
    if (enc == QLatin1String("cp1252")) {
        out.resize(text.size());
        for (int i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            int b = -1;
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                b = u;
            } else {
                for (int k = 0; k < 32; ++k)
                    if (kCp1252High[k] && kCp1252High[k] == u)
                        b = 0x80 + k;
            }
            if (b < 0)
                throwEncodeError(enc, text, i, QStringLiteral("character maps to <undefined>"));
            out[i] = char(b);
        }
        return out;
    }
    // A name that neither the table nor Qt knows throws with the name as the caller gave it, not
    // its normalised form.
    QTextCodec *codec = enc.isEmpty() ? nullptr : QTextCodec::codecForName(enc.toLatin1());
    if (!codec)
        throw EncodeError(QStringLiteral("unknown encoding: %1").arg(encodingName));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    out = codec->fromUnicode(text.constData(), text.size(), &state);
    // invalidChars only says that something failed. The scan finds the first character canEncode
    // rejects, skipping surrogate halves, and if none is found, position 0 is reported.
    if (state.invalidChars > 0) {
        for (int i = 0; i < text.size(); ++i)
            if (!codec->canEncode(text.at(i)) && !text.at(i).isSurrogate())
                throwEncodeError(enc, text, i, QStringLiteral("character maps to <undefined>"));
        throwEncodeError(enc, text, 0, QStringLiteral("character maps to <undefined>"));
    }
    // Stateful codecs may leave the end of the text in their state; what they cannot write
    // back exactly is refused rather than saved changed.
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    // Decoding the output again must give back the text exactly. Otherwise the error points at the
    // first differing unit, clamped to the last character when one string is a prefix of the
    // other.
    const QString again = codec->toUnicode(out.constData(), out.size(), &back);
    if (again != text) {
        int i = 0;
        while (i < text.size() && i < again.size() && text.at(i) == again.at(i))
            ++i;
        throwEncodeError(enc, text, std::min(i, int(text.size()) - 1),
                         QStringLiteral("cannot be written back unchanged"));
    }
    return out;
}

// Byte 0xE9 becomes the four characters "\xe9". ASCII bytes, NUL included, are copied, so the
// result is never shorter than the input.
QString decodeAsciiBackslashReplace(const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.append(QChar(b));
        } else {
            out.append(QLatin1String("\\x"));
            out.append(QLatin1Char(hex[b >> 4]));
            out.append(QLatin1Char(hex[b & 0xF]));
        }
    }
    return out;
}

// The candidate list holds the BOM's encoding, then the declared one with "utf-8" raised to
// "utf-8-sig", then "utf-8-sig", without empty names or repeats. With no mark and no declaration,
// tried is just ["utf-8-sig"]. A UTF-16-LE mark with a latin-1 declaration gives ["utf-16-le",
// "iso8859-1", "utf-8-sig"]. The first candidate that decodes wins, and its name is recorded.
DecodedText decodeFileBytes(const QByteArray &bytes)
{
    DecodedText result;
    const QString encBom = getEncodingFromBom(bytes);
    const QString encMagic = getEncodingFromMagic(asciiHead(bytes));
    // useBom is true only for a UTF-8 mark whose declaration is absent, "utf-8" or "utf-8-sig".
    // encodeDocumentText takes the same flag to choose "utf-8-sig".
    result.useBom = encBom == kUtf8Sig && encMagic.startsWith(kUtf8);
    auto addCandidate = [&result](const QString &name) {
        if (!name.isEmpty() && !result.tried.contains(name))
            result.tried.append(name);
    };
    addCandidate(encBom);
    // Reading "utf-8" as "utf-8-sig" drops a leading mark, and useBom already records that the
    // mark was there.
    addCandidate(encMagic == kUtf8 ? kUtf8Sig : encMagic);
    addCandidate(kUtf8Sig);
    for (const QString &candidate : qAsConst(result.tried)) {
        if (decodeStrict(bytes, candidate, &result.text)) {
            result.encoding = candidate;
            return result;
        }
    }
    // Reached only when every candidate failed. encoding stays empty, and the text is the escaped
    // form.
    result.fallback = true;
    result.text = decodeAsciiBackslashReplace(bytes);
    return result;
}

// Quotes each name in single quotes and joins them with ", ". For example, ["utf-8-sig", "cp1252"]
// appears as "['utf-8-sig', 'cp1252']" in the message.
QString decodeFallbackMessage(const QString &path, const QStringList &tried)
{
    QStringList quoted;
    for (const QString &t : tried)
        quoted.append(QLatin1Char('\'') + t + QLatin1Char('\''));
    return QStringLiteral("Error decoding contents of file \"%1\". Already tried [%2] without "
                          "success. --> now using ascii with backslashreplace")
        .arg(path, quoted.join(QStringLiteral(", ")));
}

// Line feeds are expanded before the declaration search, so the 200 characters searched are those
// of the file as written. A text that declares "utf-8-sig" keeps its mark whatever useBom says,
// and EncodeError from encodeStrict passes to the caller.
EncodedText encodeDocumentText(const QString &text, const QString &lineEndings, bool useBom)
{
    QString out = text;
    if (lineEndings != QLatin1String("\n"))
        out.replace(QLatin1Char('\n'), lineEndings);
    EncodedText result;
    result.encoding = getEncodingFromMagic(out.left(200));
    if (result.encoding == kUtf8 && useBom)
        result.encoding = kUtf8Sig;
    result.bytes = encodeStrict(out, result.encoding);
    return result;
}

} // namespace ruva
