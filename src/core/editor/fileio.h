#pragma once
// Reading and writing user source files, without widgets: deciding the encoding of a
// file's bytes (byte-order mark, coding declaration, strict decoding with a list of
// candidates and an escaped fallback), detecting line endings and indentation, encoding
// text back, and replacing a file on disk without ever losing it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <utility>

namespace ruva
{

// A file could not be read or written; what() is the text shown to the user.
class FileIOError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit FileIOError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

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

// "\n", "\r" or "\r\n" by majority in the first 32768 characters; LF on ties.
QString determineLineEnding(const QString &text);
// (indent, lines with trailing white space) from the first 32768 characters: indent is -1
// for tabs, a number of spaces, or 0 when nothing was found.
std::pair<int, int> determineIndentationAndTrailingWS(const QString &text);
int determineIndentation(const QString &text);

// "LF", "CR", "CRLF" for a line-ending sequence (empty for anything else) and back
// (a sequence is accepted too; empty for anything else).
QString lineEndingName(const QString &sequence);
QString lineEndingSequence(const QString &nameOrSequence);

// The bytes of a document's text for its file: `text` has one LF per line break; every LF
// becomes `lineEndings`; the encoding is the one declared in the first 200 characters,
// "utf-8-sig" for undeclared UTF-8 when `useBom`. Raises EncodeError.
struct EncodedText {
    QByteArray bytes;
    QString encoding;
};
EncodedText encodeDocumentText(const QString &text, const QString &lineEndings, bool useBom);

// A text document's raw text (QTextDocument::toRawText) with one LF per block break (U+2029,
// and the frame marks U+FDD0 and U+FDD1) and every other character kept: unlike
// QTextDocument::toPlainText, a literal U+2028 or no-break space stays what it is.
QString rawToPlainText(QString raw);

// A text document makes a block break of every U+2029, U+FDD0 and U+FDD1 put into it, so a
// file's own such characters would come back as line endings. While the text is in a
// document each of them is replaced by a stand-in: a noncharacter (U+FDEF downwards) that
// the text does not hold. Empty when there is nothing to replace.
struct StandIns {
    QString originals;    // pairwise with
    QString replacements; // the stand-ins
    bool isEmpty() const { return originals.isEmpty(); }
};
// Stand-ins for `text`: the pairs of `keep` whose stand-in the text does not hold, and a new
// one for each other character that needs one (none when every candidate is taken, which
// then becomes a block break as before).
StandIns chooseStandIns(const QString &text, const StandIns &keep = {});
QString withStandIns(QString text, const StandIns &standIns);
QString withoutStandIns(QString text, const StandIns &standIns);

// White space that saving may strip from a line's end: Unicode white space except the
// characters that end a line or page for Python (form feed, vertical tab, U+001C..U+001E,
// U+0085, U+2028, U+2029), which are part of the text, not blanks.
bool isTrailingBlank(QChar c);

// The fast form of encodeDocumentText for the common case, straight from a text document's
// raw text (QTextDocument::toRawText: U+2029, U+FDD0 and U+FDD1 are block breaks) in one
// pass. False when it does not apply: the text declares an encoding other than UTF-8, or
// holds a lone surrogate (encodeDocumentText then gives the error). `maybeTrailing` tells
// whether some line may end in white space (false means surely none; true when unknown).
bool encodeRawDocumentUtf8(const QString &raw, const QString &lineEndings, bool useBom,
                           EncodedText *out, bool *maybeTrailing);

// Replaces the content of `path` with `bytes` so that a failure leaves the old file
// intact: a temporary file in the same folder, flushed to disk and renamed over the
// target, keeping its permissions; a symbolic link is written through to its target.
// When the folder takes no new file but the file itself is writable, the file is
// rewritten in place. Raises FileIOError with a readable reason.
void writeFileAtomic(const QString &path, const QByteArray &bytes);

// Reads a whole file; raises FileIOError.
QByteArray readFileBytes(const QString &path);

// Modification time in seconds (with fractions) or 0 when the file does not exist.
double fileModifyTime(const QString &path);

} // namespace ruva
