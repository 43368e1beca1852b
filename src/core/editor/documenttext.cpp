/*
 * Converts between a text document's raw text and a file's text. rawToPlainText turns block breaks
 * into LFs. chooseStandIns, withStandIns and withoutStandIns swap characters the document would
 * break on for unused noncharacters and back again. encodeRawDocumentUtf8 writes UTF-8 bytes
 * straight from the raw text. With SSE2 the break test and the encoder work on eight or sixteen
 * UTF-16 units at a time, and a scalar loop handles the rest and any non-ASCII character.
 */
#include "core/editor/documenttext.h"

#include "core/editor/linestyle.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ruva
{

namespace
{

// Encoding names compared with the declaration found in the text and stored as the result's
// encoding; the -sig name goes with a byte order mark.
const QString kUtf8 = QStringLiteral("utf-8");
const QString kUtf8Sig = QStringLiteral("utf-8-sig");

} // namespace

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
    // Each 16-bit lane compares to all ones when equal, so the OR of the three comparisons is all
    // ones exactly in lanes that hold a break.
    const __m128i b = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(0xFDD0))),
                                   _mm_cmpeq_epi16(v, _mm_set1_epi16(short(0xFDD1))));
    return _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(0x2029)), b);
}

// mayBeWhite for eight characters.
inline __m128i whiteMask(__m128i v)
{
    __m128i w = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(9)),
                             _mm_cmpeq_epi16(v, _mm_set1_epi16(11)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(12)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(13)));
    w = _mm_or_si128(w, _mm_cmpeq_epi16(v, _mm_set1_epi16(32)));
    // Masking with 0xFF80 leaves zero only for values below 0x80, so this marks the ASCII lanes.
    const __m128i ascii =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    // andnot against all ones is a bitwise NOT: this marks lanes that are neither ASCII nor a
    // break.
    const __m128i high = _mm_andnot_si128(_mm_or_si128(ascii, breakMask(v)), _mm_set1_epi16(-1));
    return _mm_or_si128(w, high);
}
#endif

} // namespace

QString rawToPlainText(QString raw)
{
    // raw is this function's own copy, and data() detaches it if shared, so the writes never reach
    // the caller's string.
    ushort *p = reinterpret_cast<ushort *>(raw.data());
    const int n = raw.size();
    int i = 0;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16('\n');
    // Eight units per step: lanes in the break mask take LF and the others keep their value;
    // unaligned loads and stores allow any starting address.
    for (; i + 8 <= n; i += 8) {
        __m128i *at = reinterpret_cast<__m128i *>(p + i);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i m = breakMask(v);
        _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(m, v), _mm_and_si128(m, lf)));
    }
#endif
    // The tail of fewer than eight units, or the whole string without SSE2.
    for (; i < n; ++i)
        if (isRawBreak(p[i]))
            p[i] = '\n';
    return raw;
}

StandIns chooseStandIns(const QString &text, const StandIns &keep)
{
    static const char16_t needing[] = {0x2029, 0xFDD0, 0xFDD1};
    StandIns result;
    // A kept pair survives only while the text does not hold its replacement; otherwise
    // withoutStandIns would also turn the text's own copies of that character into the original.
    for (int i = 0; i < keep.originals.size(); ++i) {
        if (!text.contains(keep.replacements.at(i))) {
            result.originals += keep.originals.at(i);
            result.replacements += keep.replacements.at(i);
        }
    }
    // Candidates run from U+FDEF down to U+FDD2, thirty in all, and stay clear of the break
    // characters U+FDD0 and U+FDD1.
    char16_t candidate = 0xFDEF;
    for (const char16_t c : needing) {
        // Skips characters that a kept pair already covers and characters the text does not hold.
        if (result.originals.contains(QChar(c)) || !text.contains(QChar(c)))
            continue;
        // A used candidate is not lowered here; the replacements check skips it on the next pass.
        // Example: the text holds U+2029 and U+FDEF and keep is empty, so U+FDEF is passed over
        // and U+2029 gets U+FDEE.
        while (candidate >= 0xFDD2 &&
               (text.contains(QChar(candidate)) || result.replacements.contains(QChar(candidate))))
            --candidate;
        // No free candidate is left, so this character and all later ones get no replacement.
        if (candidate < 0xFDD2)
            break;
        result.originals += QChar(c);
        result.replacements += QChar(candidate);
    }
    return result;
}

QString withStandIns(QString text, const StandIns &standIns)
{
    // One whole-string replace per pair; with no pairs the text comes back unchanged.
    for (int i = 0; i < standIns.originals.size(); ++i)
        text.replace(standIns.originals.at(i), standIns.replacements.at(i));
    return text;
}

QString withoutStandIns(QString text, const StandIns &standIns)
{
    // The reverse mapping is exact only when the text held none of the replacements before
    // withStandIns, which chooseStandIns ensures for the pairs it returns.
    for (int i = 0; i < standIns.originals.size(); ++i)
        text.replace(standIns.replacements.at(i), standIns.originals.at(i));
    return text;
}

bool encodeRawDocumentUtf8(const QString &raw, const QString &lineEndings, bool useBom,
                           EncodedText *out, bool *maybeTrailing)
{
    const ushort *p = raw.utf16();
    const int n = raw.size();
    *maybeTrailing = true; // unknown unless the pass below runs to the end
    // The declaration is looked for in the first 200 characters, as the general form does.
    QString head;
    // Breaks are expanded to the real line endings so that the declaration search sees the file's
    // own first lines; left(200) then trims the extra length that a two-character ending adds.
    for (const QChar c : raw.leftRef(200))
        head += isRawBreak(c.unicode()) ? lineEndings : QString(c);
    const QString encoding = getEncodingFromMagic(head.left(200));
    // The byte writes below handle only one- or two-character line endings; anything else, or a
    // declared encoding other than UTF-8, is left to the general encoder.
    if (encoding != kUtf8 || lineEndings.isEmpty() || lineEndings.size() > 2)
        return false;
    const bool bom = useBom;
    // Each line-ending character is written as a single byte; le1 stays 0 for a one-character
    // ending.
    const char le0 = char(lineEndings.at(0).unicode());
    const char le1 = lineEndings.size() > 1 ? char(lineEndings.at(1).unicode()) : 0;

    // Room for ASCII text plus a margin; grown when other characters need more.
    QByteArray bytes;
    // Example: n = 1000 starts with 1314 bytes.
    qsizetype cap = qsizetype(n) + n / 4 + 64;
    bytes.resize(int(cap));
    char *d = bytes.data();
    qsizetype pos = 0;
    if (bom) {
        d[0] = char(0xEF), d[1] = char(0xBB), d[2] = char(0xBF);
        pos = 3;
    }
    // The last line has no break after it, so its final character is tested here; every break
    // tests the character before it as it is met.
    bool trailing = n > 0 && mayBeWhite(p[n - 1]);
    int i = 0;
    while (i < n) {
        // Between checks at most sixteen bytes are written (one SIMD store), or eight scalar units
        // of up to three bytes each (four for a pair), so 64 bytes of room always suffices; the
        // buffer grows by half plus 64.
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
            // The OR of both halves has a bit at 0x80 or above only if some unit is non-ASCII.
            const __m128i high = _mm_and_si128(_mm_or_si128(v0, v1), _mm_set1_epi16(short(0xFF80)));
            // movemask gives two bits per 16-bit lane, so 0xFFFF means all eight lanes matched.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                // packus narrows sixteen units below 0x80 to sixteen bytes with the same values.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(d + pos), _mm_packus_epi16(v0, v1));
                pos += 16;
                i += 16;
                continue;
            }
            // ASCII with one-character line breaks: the next most usual case.
            if (i > 0 && !le1) {
                const __m128i zero = _mm_setzero_si128(), mask = _mm_set1_epi16(short(0xFF80));
                const __m128i b0 = breakMask(v0), b1 = breakMask(v1);
                // Every lane must be either ASCII or a break.
                const __m128i ok = _mm_and_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(v0, mask), zero), b0),
                    _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(v1, mask), zero), b1));
                if (_mm_movemask_epi8(ok) == 0xFFFF) {
                    // prev0 and prev1 start one unit earlier, so lane k holds the character before
                    // lane k of v0 and v1; a break whose predecessor may be white space sets
                    // trailing.
                    const __m128i prev0 =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i - 1));
                    const __m128i prev1 =
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 7));
                    const __m128i t = _mm_or_si128(_mm_and_si128(b0, whiteMask(prev0)),
                                                   _mm_and_si128(b1, whiteMask(prev1)));
                    trailing = trailing || _mm_movemask_epi8(t) != 0;
                    const __m128i le = _mm_set1_epi16(le0);
                    // Breaks take le0 and the other lanes keep their value.
                    const __m128i o0 = _mm_or_si128(_mm_andnot_si128(b0, v0), _mm_and_si128(b0, le));
                    const __m128i o1 = _mm_or_si128(_mm_andnot_si128(b1, v1), _mm_and_si128(b1, le));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + pos), _mm_packus_epi16(o0, o1));
                    pos += 16;
                    i += 16;
                    continue;
                }
            }
        }
        // The eight-unit step also needs i > 0 for the load one unit back; with a two-character
        // ending it applies only when the eight units hold no break.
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
                // Only the low eight bytes of the pack are stored.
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
        // Scalar path up to the next group of eight; a surrogate pair at the stop can carry i one
        // unit past it.
        while (i < stop) {
            const ushort u = p[i];
            if (u < 0x80) {
                d[pos++] = char(u);
            } else if (isRawBreak(u)) {
                // i > 0: a break at the very start has no line before it that could end in white
                // space.
                trailing = trailing || (i > 0 && mayBeWhite(p[i - 1]));
                d[pos++] = le0;
                if (le1)
                    d[pos++] = le1;
            } else if (u < 0x800) {
                // Two-byte form for U+0080 to U+07FF: the five high bits, then the six low bits.
                d[pos++] = char(0xC0 | (u >> 6));
                d[pos++] = char(0x80 | (u & 0x3F));
            } else if ((u & 0xF800) == 0xD800) {
                // A low surrogate first, a high one at the end, or a high one not followed by a
                // low one makes this return false without touching out.
                if (u >= 0xDC00 || i + 1 >= n || (p[i + 1] & 0xFC00) != 0xDC00)
                    return false; // a lone surrogate
                // Four-byte form from the combined code point; the extra ++i skips the low
                // surrogate.
                const uint c = QChar::surrogateToUcs4(u, p[i + 1]);
                d[pos++] = char(0xF0 | (c >> 18));
                d[pos++] = char(0x80 | ((c >> 12) & 0x3F));
                d[pos++] = char(0x80 | ((c >> 6) & 0x3F));
                d[pos++] = char(0x80 | (c & 0x3F));
                ++i;
            } else {
                // Three-byte form for the rest of the BMP, with breaks and surrogates already
                // handled above.
                d[pos++] = char(0xE0 | (u >> 12));
                d[pos++] = char(0x80 | ((u >> 6) & 0x3F));
                d[pos++] = char(0x80 | (u & 0x3F));
            }
            ++i;
        }
    }
    // Trims the buffer to the bytes actually written.
    bytes.resize(int(pos));
    *maybeTrailing = trailing;
    out->bytes = std::move(bytes);
    out->encoding = bom ? kUtf8Sig : kUtf8;
    return true;
}

} // namespace ruva
