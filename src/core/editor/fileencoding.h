#pragma once
// The encodings of user source files, without widgets: deciding the encoding of a file's
// bytes (byte-order mark, coding declaration, strict decoding with a list of candidates and
// an escaped fallback) and encoding text back, strictly.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace ruva
{

// A character that the file's encoding cannot represent.
class EncodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit EncodeError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Encoding named by a byte-order mark at the start of `bytes` ("utf-32-be", "utf-32-le",
// "utf-8-sig", "utf-16-be", "utf-16-le"), or a null string.
QString getEncodingFromBom(const QByteArray &bytes);

// Canonical name of the encoding declared on line 1 or 2 of `text` (a coding comment);
// "utf-8" when there is no usable declaration or its name is unknown.
QString getEncodingFromMagic(const QString &text);

// The bytes' first 200 bytes as ASCII, every other byte as U+FFFD (input of the
// declaration search when loading).
QString asciiHead(const QByteArray &bytes);

// Canonical name of a known encoding (every alias of UTF-8 gives "utf-8"), or a null
// string when the name is unknown.
QString canonicalEncoding(const QString &name);

// Strict decoding: false when the bytes are not valid in `encoding` (or it is unknown).
// "utf-8-sig" drops one leading byte-order mark; the fixed-order UTF-16/32 decoders keep
// one as U+FEFF.
bool decodeStrict(const QByteArray &bytes, const QString &encoding, QString *text);

// Strict encoding; raises EncodeError naming the first character that does not fit.
QByteArray encodeStrict(const QString &text, const QString &encoding);

// Bytes as ASCII, every other byte written as \xNN (lower-case hexadecimal digits).
QString decodeAsciiBackslashReplace(const QByteArray &bytes);

// Outcome of decoding a file's bytes by the loading rules.
struct DecodedText {
    QString text;
    QString encoding;   // the candidate that worked; empty after the fallback
    QStringList tried;  // the candidates in the order they were tried
    bool fallback = false;
    bool useBom = false; // a UTF-8 mark was present and the declaration does not object
};
DecodedText decodeFileBytes(const QByteArray &bytes);

// The message logged and shown when every candidate failed.
QString decodeFallbackMessage(const QString &path, const QStringList &tried);

// The bytes of a document's text for its file: `text` has one LF per line break; every LF
// becomes `lineEndings`; the encoding is the one declared in the first 200 characters,
// "utf-8-sig" for undeclared UTF-8 when `useBom`. Raises EncodeError.
struct EncodedText {
    QByteArray bytes;
    QString encoding;
};
EncodedText encodeDocumentText(const QString &text, const QString &lineEndings, bool useBom);

} // namespace ruva
