// Fuzzes the decoding of a file's bytes when it is opened (byte-order marks, coding
// declarations, strict decoding, the escaped fallback) and the encoding when it is saved:
//   - bytes that decode give the same bytes back when encoded with the chosen encoding (for
//     the encodings with one written form; for the others the text survives a round trip);
//   - the fallback text is ASCII and escapes every other byte as \xNN;
//   - a file opened and saved unchanged, with one kind of line ending, keeps its bytes when
//     it was UTF-8 (or the saved encoding is the one it was read with);
//   - encoding raises nothing but EncodeError.
#include "core/editor/fileencoding.h"

#include <cstdint>
#include <cstdlib>

using namespace ruva;

namespace
{

// The one line ending of `text`, or a null string when it mixes several. LF when it has none.
QString uniformLineEnding(const QString &text)
{
    int lf = 0, cr = 0, crlf = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text.at(i) == QLatin1Char('\n')) {
            ++lf;
        }
    }
    if ((lf > 0) + (cr > 0) + (crlf > 0) > 1)
        return QString();
    return crlf ? QStringLiteral("\r\n") : cr ? QStringLiteral("\r") : QStringLiteral("\n");
}

bool hasOneWrittenForm(const QString &enc)
{
    return enc == QLatin1String("utf-8") || enc == QLatin1String("utf-8-sig") ||
           enc.startsWith(QLatin1String("utf-16-")) || enc.startsWith(QLatin1String("utf-32-")) ||
           enc == QLatin1String("ascii") || enc == QLatin1String("iso8859-1") ||
           enc == QLatin1String("cp1252");
}

void checkFallback(const QByteArray &bytes, const QString &text)
{
    int high = 0;
    for (char c : bytes)
        high += static_cast<unsigned char>(c) >= 0x80;
    if (text.size() != bytes.size() + 3 * high)
        std::abort();
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            std::abort();
}

void checkRoundTrip(const QByteArray &bytes, const DecodedText &decoded)
{
    const QString &enc = decoded.encoding;
    QByteArray again;
    try {
        again = encodeStrict(decoded.text, enc);
    } catch (const EncodeError &) {
        // Only the codecs of other encodings may decode to what they cannot write.
        if (hasOneWrittenForm(enc))
            std::abort();
        return;
    }
    if (hasOneWrittenForm(enc)) {
        const bool markAdded = enc == QLatin1String("utf-8-sig") && !bytes.startsWith("\xEF\xBB\xBF");
        if (again != (markAdded ? QByteArray("\xEF\xBB\xBF") + bytes : bytes))
            std::abort();
    } else {
        QString text;
        if (!decodeStrict(again, enc, &text) || text != decoded.text)
            std::abort();
    }
}

// Opening and saving unchanged, as the editor does.
void checkSave(const QByteArray &bytes, const DecodedText &decoded)
{
    const QString ending = uniformLineEnding(decoded.text);
    QString docText = decoded.text;
    docText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    docText.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EncodedText saved;
    try {
        saved = encodeDocumentText(docText, ending.isNull() ? QStringLiteral("\n") : ending,
                                   decoded.useBom);
    } catch (const EncodeError &) {
        return;
    }
    if (ending.isNull())
        return;
    const bool utf8 = decoded.encoding.startsWith(QLatin1String("utf-8"));
    const bool sameEncoding = saved.encoding == decoded.encoding ||
                              (utf8 && saved.encoding.startsWith(QLatin1String("utf-8")));
    if (!sameEncoding)
        return;
    if (saved.bytes != bytes && hasOneWrittenForm(decoded.encoding) &&
        !(saved.encoding == QLatin1String("utf-8-sig") && !bytes.startsWith("\xEF\xBB\xBF")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const DecodedText decoded = decodeFileBytes(bytes);
    if (decoded.fallback) {
        checkFallback(bytes, decoded.text);
        return 0;
    }
    if (decoded.encoding.isEmpty() || !decoded.tried.contains(decoded.encoding))
        std::abort();
    checkRoundTrip(bytes, decoded);
    checkSave(bytes, decoded);
    return 0;
}
