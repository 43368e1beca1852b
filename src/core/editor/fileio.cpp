/*
 * Turns user source files into editor text and back. It covers encoding detection and strict
 * coders, line-ending and indentation guesses, and conversion of a document's raw text, whose
 * block breaks are 0x2029, 0xFDD0 or 0xFDD1, into plain text or straight into UTF-8 bytes.
 * decodeFileBytes tries candidate encodings and falls back to \xNN escapes. encodeDocumentText
 * expands line feeds, reads the declared encoding and encodes strictly, while
 * encodeRawDocumentUtf8 does the UTF-8 case in one pass and returns false when it cannot apply.
 * chooseStandIns pairs break characters found in the text with unused code points from U+FDEF
 * downward, and withStandIns and withoutStandIns swap them in each direction. writeFileAtomic
 * follows symbolic links and writes through QSaveFile.
 */
#include "core/editor/fileio.h"

#include "util/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ruva
{

namespace
{

// The canonical UTF-8 names as stored in aliasTable. canonicalEncoding returns these exact
// strings, and the coders below compare against them.
const QString kUtf8 = QStringLiteral("utf-8");
const QString kUtf8Sig = QStringLiteral("utf-8-sig");

// Encodings decoded and encoded here rather than by Qt's codecs, so that their strict
// rules hold whatever codec back end Qt was built with.
const QHash<QString, QString> &aliasTable()
{
    // Filled once, on first use. A canonical name is also a key for itself, so canonicalEncoding
    // gives the same result when applied twice.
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

// For example, " Latin_1" becomes "latin-1", which aliasTable maps to "iso8859-1".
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

// Walks the input by lead byte. A byte below 0x80 stands alone, while C2..F4 fix the number of
// continuation bytes, and E0, ED, F0 and F4 narrow the range of the first one, which excludes
// overlong forms, surrogates and values past U+10FFFF. Any other lead byte, including C0, C1 and
// F5..FF, fails, as does a sequence that runs past the end.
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
        // i + need is the index of the final continuation byte, so it has to be below n.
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

// Assembles units in the requested byte order, then walks them to require that each high half is
// followed by a low half and that no low half stands alone. An odd length fails at once.
bool decodeUtf16(const QByteArray &bytes, bool bigEndian, QString *text)
{
    if (bytes.size() % 2)
        return false;
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size() / 2;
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

// Rejects a partial final group (a size that is not a multiple of four), values above 0x10FFFF and
// the surrogate range. Code points past U+FFFF are stored as two UTF-16 units.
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
    // The first loop only records whether any unit lies in D800..DFFF. Text without surrogates
    // returns -1 without the pairing walk.
    const int n = text.size();
    bool any = false;
    for (int i = 0; i < n; ++i)
        any |= (p[i] & 0xF800) == 0xD800;
    if (!any)
        return -1;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A valid pair advances past its low half. An unpaired high half or a lone low half is the
        // answer.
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

// Appends two bytes per UTF-16 unit; the big-endian flag picks which of the two slots gets the
// high byte.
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

// Appends four bytes per code point, after toUcs4 has joined the pairs. Byte k of the big-endian
// form goes to slot 3 - k for little-endian.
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

// "FF FE 00 00" is tested before "FF FE" because the longer mark starts with the shorter one. A
// UTF-8 mark gives "utf-8-sig".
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

// Tries the alias table, then QTextCodec::codecForName, then the table again with Qt's own codec
// name normalised. For example, "cp65001" gives "utf-8", and an unknown or blank name gives a null
// string.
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

// Gives at most 200 characters, one per byte. Bytes of 0x80 or more become U+FFFD, so only ASCII
// can match the declaration pattern.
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
        // Non-blank text before the first "#" counts as code, and any declaration below code is
        // ignored.
        if (!line.left(hash < 0 ? line.size() : hash).trimmed().isEmpty())
            break;
    }
    return kUtf8;
}

// Returns false and leaves *text unchanged when the bytes break the encoding's rules or the name
// is unknown. UTF, ASCII, Latin-1 and cp1252 use the coders here. Other names use QTextCodec,
// where invalid or leftover bytes count as failure.
bool decodeStrict(const QByteArray &bytes, const QString &encodingName, QString *text)
{
    const QString enc = canonicalEncoding(encodingName);
    if (enc == kUtf8 || enc == kUtf8Sig) {
        if (!validUtf8(bytes))
            return false;
        // "utf-8-sig" drops one leading mark, plain "utf-8" keeps it as text (and
        // QString::fromUtf8 would drop it on its own).
        const QByteArray body = enc == kUtf8Sig && bytes.startsWith("\xEF\xBB\xBF")
                                    ? bytes.mid(3)
                                    : bytes;
        *text = QString::fromUtf8(body);
        // QString::fromUtf8 drops one leading mark, so U+FEFF is put back whenever body still
        // begins with a mark. For "EF BB BF 41", plain utf-8 gives U+FEFF followed by "A", while
        // utf-8-sig, having cut the first mark, gives "A".
        if (body.startsWith("\xEF\xBB\xBF") && !text->startsWith(QChar(0xFEFF)))
            text->prepend(QChar(0xFEFF));
        return true;
    }
    if (enc == QLatin1String("utf-16-le") || enc == QLatin1String("utf-16-be"))
        return decodeUtf16(bytes, enc.endsWith(QLatin1String("be")), text);
    if (enc == QLatin1String("utf-32-le") || enc == QLatin1String("utf-32-be"))
        return decodeUtf32(bytes, enc.endsWith(QLatin1String("be")), text);
    // A mark, if present, sets the byte order and is cut off; unmarked data is little-endian.
    if (enc == QLatin1String("utf-16")) {
        if (bytes.startsWith("\xFE\xFF"))
            return decodeUtf16(bytes.mid(2), true, text);
        if (bytes.startsWith("\xFF\xFE"))
            return decodeUtf16(bytes.mid(2), false, text);
        return decodeUtf16(bytes, false, text);
    }
    // The same rule applies to four-byte units: a mark picks the order and is removed, and
    // otherwise the data is read as little-endian.
    if (enc == QLatin1String("utf-32")) {
        if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
            return decodeUtf32(bytes.mid(4), true, text);
        if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
            return decodeUtf32(bytes.mid(4), false, text);
        return decodeUtf32(bytes, false, text);
    }
    // Once no byte is 0x80 or more, Latin-1 conversion yields the ASCII characters.
    if (enc == QLatin1String("ascii")) {
        for (char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        *text = QString::fromLatin1(bytes);
        return true;
    }
    // Latin-1 maps each byte to the code point of the same value, so this branch cannot fail.
    if (enc == QLatin1String("iso8859-1")) {
        *text = QString::fromLatin1(bytes);
        return true;
    }
    // Bytes 0x80..0x9F are looked up in kCp1252High, and a zero entry rejects the file. Every
    // other byte is its own code point.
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
    // IgnoreHeader keeps a leading mark as text, and remainingChars catches a multi-byte sequence
    // cut off at the end of the data.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString out = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    *text = std::move(out);
    return true;
}

// Throws EncodeError rather than writing altered bytes. Every "utf-" encoding first refuses lone
// surrogates, and unmarked utf-16 and utf-32 are written little-endian behind a mark.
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
    // ASCII stops at 0x80 and Latin-1 at 0x100, and the first unit at or above the limit is named.
    // For example, "€" under iso8859-1 fails with "ordinal not in range(256)".
    if (enc == QLatin1String("ascii") || enc == QLatin1String("iso8859-1")) {
        const ushort limit = enc == QLatin1String("ascii") ? 0x80 : 0x100;
        for (int i = 0; i < text.size(); ++i)
            if (text.at(i).unicode() >= limit)
                throwEncodeError(enc, text, i,
                                 QStringLiteral("ordinal not in range(%1)").arg(limit));
        return text.toLatin1();
    }
    // Units below 0x80 or in 0xA0..0xFF are copied as bytes. Any other unit is matched against the
    // nonzero entries of kCp1252High and written as 0x80 plus the index, and an unmatched unit
    // throws.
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
    // A name unknown to both the table and Qt throws with the caller's spelling.
    QTextCodec *codec = enc.isEmpty() ? nullptr : QTextCodec::codecForName(enc.toLatin1());
    if (!codec)
        throw EncodeError(QStringLiteral("unknown encoding: %1").arg(encodingName));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    out = codec->fromUnicode(text.constData(), text.size(), &state);
    // The codec only counts failures, so canEncode is asked unit by unit, surrogate halves
    // excepted, to name the first one. Position 0 is used when none is found.
    if (state.invalidChars > 0) {
        for (int i = 0; i < text.size(); ++i)
            if (!codec->canEncode(text.at(i)) && !text.at(i).isSurrogate())
                throwEncodeError(enc, text, i, QStringLiteral("character maps to <undefined>"));
        throwEncodeError(enc, text, 0, QStringLiteral("character maps to <undefined>"));
    }
    return out;
}

// For example, bytes 41 FF give the five characters A, \, x, f, f. ASCII bytes, NUL included, are
// copied.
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

// Tries up to three encodings in order: the BOM's, the declared one (with "utf-8" read as
// "utf-8-sig"), then "utf-8-sig", skipping empty names and repeats. A file with no mark and "#
// coding: latin-1" tries ["iso8859-1", "utf-8-sig"]. Latin-1 accepts any bytes, so such a file
// always loads as iso8859-1.
DecodedText decodeFileBytes(const QByteArray &bytes)
{
    DecodedText result;
    const QString encBom = getEncodingFromBom(bytes);
    const QString encMagic = getEncodingFromMagic(asciiHead(bytes));
    // True only when a UTF-8 mark is present and the declaration is absent, "utf-8" or
    // "utf-8-sig".
    result.useBom = encBom == kUtf8Sig && encMagic.startsWith(kUtf8);
    auto addCandidate = [&result](const QString &name) {
        if (!name.isEmpty() && !result.tried.contains(name))
            result.tried.append(name);
    };
    addCandidate(encBom);
    addCandidate(encMagic == kUtf8 ? kUtf8Sig : encMagic);
    addCandidate(kUtf8Sig);
    for (const QString &candidate : qAsConst(result.tried)) {
        if (decodeStrict(bytes, candidate, &result.text)) {
            result.encoding = candidate;
            return result;
        }
    }
    // Every candidate failed, so encoding stays empty, fallback is set, and the text carries \xNN
    // escapes for bytes of 0x80 and above.
    result.fallback = true;
    result.text = decodeAsciiBackslashReplace(bytes);
    return result;
}

// The message lists the tried names quoted and comma-separated inside brackets, followed by a note
// on the fallback.
QString decodeFallbackMessage(const QString &path, const QStringList &tried)
{
    QStringList quoted;
    for (const QString &t : tried)
        quoted.append(QLatin1Char('\'') + t + QLatin1Char('\''));
    return QStringLiteral("Error decoding contents of file \"%1\". Already tried [%2] without "
                          "success. --> now using ascii with backslashreplace")
        .arg(path, quoted.join(QStringLiteral(", ")));
}

// Counts CRLF, lone CR and lone LF in the first 32768 characters, where a CR directly followed by
// LF counts once as CRLF. A kind wins only with strictly more than each other kind. Ties and text
// with no breaks give "\n", so 3 CRLF and 3 LF yield "\n".
QString determineLineEnding(const QString &fullText)
{
    const QStringRef text = fullText.leftRef(32768);
    int crlf = 0, cr = 0, lf = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (c == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if (crlf > cr && crlf > lf)
        return QStringLiteral("\r\n");
    if (cr > crlf && cr > lf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

namespace
{

// Line breaks as a Python programmer splits lines: every Unicode line boundary.
bool isLineBoundary(QChar c)
{
    switch (c.unicode()) {
    case '\n': case '\r': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E: case 0x85:
    case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Splits at every boundary isLineBoundary accepts, with CR LF treated as one break. A final break
// adds no empty line, so "a\n\nb\n" gives ["a", "", "b"] and empty text gives no lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!isLineBoundary(c))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Counts the leading characters that QChar::isSpace accepts, with each tab counting as one.
int leadingWhite(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// Drops the trailing characters that QChar::isSpace accepts.
QString rstripped(const QString &s)
{
    int end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

} // namespace

// Guesses the indentation unit from lines ending in ":" once comments are removed, and counts
// lines with trailing white space, both within the first 32768 characters. After a colon line, the
// first non-blank line, at most two lines ahead, casts a vote: a leading tab votes for the tab
// counter (-1), otherwise its extra indentation votes as a width. The counter with the most votes
// wins, and 0 means no vote was cast.
std::pair<int, int> determineIndentationAndTrailingWS(const QString &text)
{
    QStringList lines = splitLines(text.left(32768));
    // The empty line at index 0 shifts the real lines to start at 1. It has no trailing white
    // space and is skipped as blank.
    lines.prepend(QString());
    // Counters in creation order: the tab counter first, then space widths as first voted.
    std::vector<std::pair<int, int>> counters{{-1, 0}};
    auto counter = [&counters](int width) -> int & {
        for (auto &c : counters)
            if (c.first == width)
                return c.second;
        counters.emplace_back(width, 1); // a new width starts at one, so its first vote counts 2
        return counters.back().second;
    };
    int trailing = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // Counts any line with a trailing isSpace run, comment lines included, because this runs
        // before the comment test.
        if (rstripped(line).size() < line.size())
            ++trailing;
        const int indent = leadingWhite(line);
        QString code = line.trimmed();
        if (code.startsWith(QLatin1Char('#')))
            continue;
        const int hash = code.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            code = rstripped(code.left(hash));
        if (code.isEmpty())
            continue;
        // i + 2 < size requires two lines after the colon line, so a colon on the last or
        // next-to-last line casts no vote.
        if (code.endsWith(QLatin1Char(':')) && i + 2 < lines.size()) {
            QString next = lines[i + 1];
            if (next.trimmed().isEmpty())
                next = lines[i + 2];
            if (!next.trimmed().isEmpty()) {
                // Only the first character is checked for a tab, so a line of spaces followed by a
                // tab votes by width.
                if (next.startsWith(QLatin1Char('\t'))) {
                    counter(-1) += 1;
                } else {
                    // Only deeper indentation votes. A next line at 4 after a colon line at 0 adds
                    // to width 4, while a dedent casts nothing.
                    const int d = leadingWhite(next) - indent;
                    if (d > 0)
                        counter(d) += 1;
                }
            }
        }
    }
    // The strict > keeps the earliest counter that reaches the top count. With one tab vote (1)
    // and one 4-space vote (2), 4 wins.
    int winner = 0, best = 0;
    for (const auto &c : counters) {
        if (c.second > best) {
            best = c.second;
            winner = c.first;
        }
    }
    return {winner, trailing};
}

// Returns only the indentation part: -1 means tabs and 0 means no evidence.
int determineIndentation(const QString &text)
{
    return determineIndentationAndTrailingWS(text).first;
}

// The inverse of lineEndingSequence for the three sequences; anything else gives a null string.
QString lineEndingName(const QString &sequence)
{
    if (sequence == QLatin1String("\n"))
        return QStringLiteral("LF");
    if (sequence == QLatin1String("\r"))
        return QStringLiteral("CR");
    if (sequence == QLatin1String("\r\n"))
        return QStringLiteral("CRLF");
    return QString();
}

// Accepts either a name ("LF", "CR", "CRLF") or the sequence itself; unknown input gives a null
// string.
QString lineEndingSequence(const QString &nameOrSequence)
{
    const QString &v = nameOrSequence;
    if (v == QLatin1String("LF") || v == QLatin1String("\n"))
        return QStringLiteral("\n");
    if (v == QLatin1String("CR") || v == QLatin1String("\r"))
        return QStringLiteral("\r");
    if (v == QLatin1String("CRLF") || v == QLatin1String("\r\n"))
        return QStringLiteral("\r\n");
    return QString();
}

// Every LF becomes lineEndings before the encoding is read from the first 200 characters of the
// result. Undeclared or "utf-8" text with useBom is written as "utf-8-sig", and failures come out
// of encodeStrict as EncodeError.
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

namespace
{

// The block breaks of a document's raw text. A U+2028 there is the character itself.
inline bool isRawBreak(ushort u)
{
    return u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// White space that may end a line: ASCII white space or anything beyond ASCII but a break (a
// superset; the exact test runs only when this finds something).
inline bool mayBeWhite(ushort u)
{
    return u == 9 || u == 11 || u == 12 || u == 13 || u == 32 || (u >= 0x80 && !isRawBreak(u));
}

#ifdef __SSE2__
// isRawBreak for eight characters.
inline __m128i breakMask(__m128i v)
{
    // Each 16-bit lane becomes all ones where it equals 0xFDD0, 0xFDD1 or 0x2029, and all zeros
    // otherwise. The two larger constants are cast to short because they exceed its range.
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(0xFDD0))),
                                   _mm_cmpeq_epi16(v, _mm_set1_epi16(short(0xFDD1))));
    return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(0x2029)), b);
}

// mayBeWhite for eight characters.
inline __m128i whiteMask(__m128i v)
{
    // The five ASCII values are compared one at a time. The high lanes are those with any of bits
    // 7..15 set that are not breaks, which matches mayBeWhite lane for lane.
    __m128i w = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(9)),
                             _mm_cmpeq_epi16(v, _mm_set1_epi16(11)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(12)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(13)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(32)));
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    const __m128i high = _mm_andnot_si128(_mm_or_si128(ascii, breakMask(v)), _mm_set1_epi16(-1));
    return _mm_or_si128(w, high);
}
#endif

} // namespace

// Turns every raw break unit into LF on the copy taken by value, leaving other units, U+2028
// included, unchanged. The vector loop rewrites eight units per step by selecting LF where
// breakMask is set. The scalar loop finishes the last n % 8 units, or all of them without SSE2.
QString rawToPlainText(QString raw)
{
    ushort *p = reinterpret_cast<ushort *>(raw.data());
    const int n = raw.size();
    int i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16('\n');
    for (; i + 8 <= n; i += 8) {
        __m128i *at = reinterpret_cast<__m128i *>(p + i);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i m = breakMask(v);
        _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(m, v), _mm_and_si128(m, lf)));
    }
#endif
    for (; i < n; ++i)
        if (isRawBreak(p[i]))
            p[i] = '\n';
    return raw;
}

// Builds the pairs used by withStandIns. Pairs from keep survive if their replacement does not
// occur in text. Then each of 0x2029, 0xFDD0 and 0xFDD1 that is present in text and not yet paired
// gets a replacement, taken downward from U+FDEF and skipping units already in the text or already
// used.
StandIns chooseStandIns(const QString &text, const StandIns &keep)
{
    static const char16_t needing[] = {0x2029, 0xFDD0, 0xFDD1};
    StandIns result;
    for (int i = 0; i < keep.originals.size(); ++i) {
        // Dropping pairs whose replacement occurs in the text keeps the reverse swap from turning
        // text that was already there into an original.
        if (!text.contains(keep.replacements.at(i))) {
            result.originals += keep.originals.at(i);
            result.replacements += keep.replacements.at(i);
        }
    }
    // The candidate persists across the loop, so each new pair takes the next free unit below the
    // previous one.
    char16_t candidate = 0xFDEF;
    for (const char16_t c : needing) {
        if (result.originals.contains(QChar(c)) || !text.contains(QChar(c)))
            continue;
        while (candidate >= 0xFDD2 &&
               (text.contains(QChar(candidate)) || result.replacements.contains(QChar(candidate))))
            --candidate;
        // Once the search passes below U+FDD2, it stops for all remaining characters, which then
        // stay unpaired.
        if (candidate < 0xFDD2)
            break;
        result.originals += QChar(c);
        result.replacements += QChar(candidate);
    }
    return result;
}

// Applies the pairs in order, replacing each original throughout the text with its replacement.
QString withStandIns(QString text, const StandIns &standIns)
{
    for (int i = 0; i < standIns.originals.size(); ++i)
        text.replace(standIns.originals.at(i), standIns.replacements.at(i));
    return text;
}

// The reverse swap, which turns replacements back into originals in the same pair order.
QString withoutStandIns(QString text, const StandIns &standIns)
{
    for (int i = 0; i < standIns.originals.size(); ++i)
        text.replace(standIns.replacements.at(i), standIns.originals.at(i));
    return text;
}

// Accepts a space-like character that does not end a line: tab, space and NBSP count, while VT, FF
// and U+2028 do not.
bool isTrailingBlank(QChar c)
{
    return c.isSpace() && !isLineBoundary(c);
}

// Encodes raw document text to UTF-8 in one pass, writing each raw break as lineEndings. It
// returns false, with *out untouched, when the declared encoding is not exactly "utf-8" (a
// "utf-8-sig" declaration included), when lineEndings is empty or longer than two characters, or
// at a lone surrogate. *maybeTrailing is false only when no break follows a unit that mayBeWhite
// accepts and the last unit is not one; true means an exact check is still needed.
bool encodeRawDocumentUtf8(const QString &raw, const QString &lineEndings, bool useBom,
                           EncodedText *out, bool *maybeTrailing)
{
    const ushort *p = raw.utf16();
    const int n = raw.size();
    *maybeTrailing = true; // unknown unless the pass below runs to the end
    // The declaration is looked for in the first 200 characters, as the general form does.
    QString head;
    // Breaks are expanded to lineEndings while the head is built, so the search sees line breaks
    // as they will be written. The head can then exceed 200 characters, hence the second cut.
    for (const QChar c : raw.leftRef(200))
        head += isRawBreak(c.unicode()) ? lineEndings : QString(c);
    const QString encoding = getEncodingFromMagic(head.left(200));
    if (encoding != kUtf8 || lineEndings.isEmpty() || lineEndings.size() > 2)
        return false;
    const bool bom = useBom;
    // Each line-ending character is taken as a single byte. The vector paths write le0 for a break
    // only when le1 is zero.
    const char le0 = char(lineEndings.at(0).unicode());
    const char le1 = lineEndings.size() > 1 ? char(lineEndings.at(1).unicode()) : 0;

    // Room for ASCII text plus a margin; grown when other characters need more.
    QByteArray bytes;
    // The starting capacity is n + n/4 + 64 bytes, e.g. 1314 for 1000 units. One pass of the main
    // loop writes at most 25 bytes from the scalar part (seven three-byte units and a four-byte
    // pair) or 16 from the vector part, so keeping 64 bytes free before each pass is enough.
    qsizetype cap = qsizetype(n) + n / 4 + 64;
    bytes.resize(int(cap));
    char *d = bytes.data();
    qsizetype pos = 0;
    if (bom) {
        d[0] = char(0xEF), d[1] = char(0xBB), d[2] = char(0xBF);
        pos = 3;
    }
    // The last unit has no break after it, so white space there is tested here rather than at a
    // break.
    bool trailing = n > 0 && mayBeWhite(p[n - 1]);
    int i = 0;
    while (i < n) {
        // Grows the buffer by half plus 64 bytes. resize may move the buffer, so d is fetched
        // again.
        if (cap - pos < 64) {
            cap = cap + cap / 2 + 64;
            bytes.resize(int(cap));
            d = bytes.data();
        }
#ifdef __SSE2__
        if (i + 16 <= n) {
            // Sixteen ASCII characters: the usual case, so it is tested first.
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
            // OR-ing both halves and masking with 0xFF80 leaves zero only if all sixteen units are
            // below 0x80.
            const __m128i high = _mm_and_si128(_mm_or_si128(v0, v1), _mm_set1_epi16(short(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                // packus narrows the 16-bit lanes to bytes with saturation, which changes nothing
                // for values below 0x80.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + pos), _mm_packus_epi16(v0, v1));
                pos += 16;
                i += 16;
                continue;
            }
            // ASCII with one-character line breaks: the next most usual case.
            if (i > 0 && !le1) {
                // Each lane must be ASCII or a break. i > 0 is required because the white-space
                // test loads the unit before each lane, starting at p + i - 1.
                const __m128i zero = _mm_setzero_si128(), mask = _mm_set1_epi16(short(0xFF80));
                const __m128i b0 = breakMask(v0), b1 = breakMask(v1);
                const __m128i ok = _mm_and_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(v0, mask), zero), b0),
                    _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(v1, mask), zero), b1));
                if (_mm_movemask_epi8(ok) == 0xFFFF) {
                    // In lane k, prev0 and prev1 hold the unit just before lane k of v0 and v1, so
                    // a break lane with white space before it sets trailing.
                    const __m128i prev0 =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 1));
                    const __m128i prev1 =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 7));
                    const __m128i t = _mm_or_si128(_mm_and_si128(b0, whiteMask(prev0)),
                                                   _mm_and_si128(b1, whiteMask(prev1)));
                    trailing = trailing || _mm_movemask_epi8(t) != 0;
                    const __m128i le = _mm_set1_epi16(le0);
                    // Break lanes are replaced by le0 and the other lanes kept. le0 is a
                    // single-byte line ending here, so the pack writes it unchanged.
                    const __m128i o0 = _mm_or_si128(_mm_andnot_si128(b0, v0), _mm_and_si128(b0, le));
                    const __m128i o1 = _mm_or_si128(_mm_andnot_si128(b1, v1), _mm_and_si128(b1, le));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + pos), _mm_packus_epi16(o0, o1));
                    pos += 16;
                    i += 16;
                    continue;
                }
            }
        }
        // The eight-unit step takes ASCII runs with breaks when line endings are one character,
        // and only break-free ASCII runs when they are two.
        if (i > 0 && i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i ascii = _mm_cmpeq_epi16(
                _mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
            const __m128i brk = breakMask(v);
            if (_mm_movemask_epi8(_mm_or_si128(ascii, brk)) == 0xFFFF && (!le1 ||
                _mm_movemask_epi8(brk) == 0)) {
                // Eight ASCII characters and one-character line breaks.
                if (_mm_movemask_epi8(brk)) {
                    const __m128i prev =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 1));
                    trailing = trailing ||
                               _mm_movemask_epi8(_mm_and_si128(brk, whiteMask(prev))) != 0;
                }
                const __m128i out = _mm_or_si128(_mm_andnot_si128(brk, v),
                                                 _mm_and_si128(brk, _mm_set1_epi16(le0)));
                // Only the low eight bytes of the packed result are stored, one byte per unit.
                _mm_storel_epi64(reinterpret_cast<__m128i *>(d + pos),
                                 _mm_packus_epi16(out, out));
                pos += 8;
                i += 8;
                continue;
            }
        }
#endif
        // One character at a time up to the next group of eight.
        const int stop = std::min(n, i + 8);
        // Scalar encoding of up to eight units: ASCII takes one byte, a break one or two
        // line-ending bytes, a unit below U+0800 two bytes (U+00E9 gives C3 A9), a surrogate pair
        // four bytes and any other unit three.
        while (i < stop) {
            const ushort u = p[i];
            if (u < 0x80) {
                d[pos++] = char(u);
            } else if (isRawBreak(u)) {
                // A break preceded by a unit that mayBeWhite accepts means the line may end in
                // white space.
                trailing = trailing || (i > 0 && mayBeWhite(p[i - 1]));
                d[pos++] = le0;
                if (le1)
                    d[pos++] = le1;
            } else if (u < 0x800) {
                d[pos++] = char(0xC0 | (u >> 6));
                d[pos++] = char(0x80 | (u & 0x3F));
            } else if ((u & 0xF800) == 0xD800) {
                // A low half first, or a high half not followed by a low half, makes the whole
                // call return false.
                if (u >= 0xDC00 || i + 1 >= n || (p[i + 1] & 0xFC00) != 0xDC00)
                    return false; // a lone surrogate
                // For example, D83D DE00 is U+1F600 and is written as F0 9F 98 80; the ++i below
                // then skips the low half.
                const uint c = QChar::surrogateToUcs4(u, p[i + 1]);
                d[pos++] = char(0xF0 | (c >> 18));
                d[pos++] = char(0x80 | ((c >> 12) & 0x3F));
                d[pos++] = char(0x80 | ((c >> 6) & 0x3F));
                d[pos++] = char(0x80 | (c & 0x3F));
                ++i;
            } else {
                d[pos++] = char(0xE0 | (u >> 12));
                d[pos++] = char(0x80 | ((u >> 6) & 0x3F));
                d[pos++] = char(0x80 | (u & 0x3F));
            }
            ++i;
        }
    }
    // The buffer is cut to the bytes actually written. maybeTrailing is assigned only here, after
    // a complete pass.
    bytes.resize(int(pos));
    *maybeTrailing = trailing;
    out->bytes = std::move(bytes);
    out->encoding = bom ? kUtf8Sig : kUtf8;
    return true;
}

namespace
{

// The file that a symbolic link finally names (a dangling link names its missing target).
QString resolveLinks(const QString &path)
{
    // Follows at most 40 links, taking each target from QFileInfo::symLinkTarget as an absolute
    // path. A path that is not a link, including one that does not exist, ends the walk.
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    // A chain that still links after 40 steps, a loop included, throws FileIOError.
    throw FileIOError(QStringLiteral("Too many levels of symbolic links: '%1'").arg(path));
}

} // namespace

// Writes to the file at the end of the link chain, so the link itself stays a link. QSaveFile
// writes a temporary file and replaces the target only on commit. Every failure throws FileIOError
// naming the path as given.
void writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    const QString target = resolveLinks(path);
    if (QFileInfo(target).isDir())
        throw FileIOError(QStringLiteral("Cannot write file '%1': it is a directory").arg(path));
    QSaveFile file(target);
    // A folder that takes no new file may still hold a writable file: rewrite it in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw FileIOError(
            QStringLiteral("Cannot write file '%1': %2").arg(path, file.errorString()));
    // A short write is an error. errorString is read first because cancelWriting sets an error of
    // its own.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileIOError(QStringLiteral("Cannot write file '%1': %2").arg(path, reason));
    }
    // commit is where the written data replaces the target, and a failure there is reported like
    // the others.
    if (!file.commit())
        throw FileIOError(
            QStringLiteral("Cannot write file '%1': %2").arg(path, file.errorString()));
}

// Reads the whole file. A failed open or a read error throws FileIOError with Qt's reason, while
// an empty file gives an empty array.
QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileIOError(
            QStringLiteral("Cannot read file '%1': %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileIOError(
            QStringLiteral("Cannot read file '%1': %2").arg(path, file.errorString()));
    return data;
}

// Returns seconds with the nanoseconds as a fraction, so 10 s and 500000000 ns give 10.5. It
// returns 0 when the platform call reports no time.
double fileModifyTime(const QString &path)
{
    const auto mtime = platform::fileModificationTime(path);
    if (!mtime)
        return 0;
    return double(mtime->seconds) + mtime->nanoseconds * 1e-9;
}

} // namespace ruva
