/*
 * Low-level text helpers for the notation: a UTF-8 decoder that never fails, a validity check
 * built on it, the white-space and key-character classes, stripping that counts characters rather
 * than bytes, and a float formatter. nextCodePoint is the single decoding step; isValidUtf8,
 * stripLeading and strip all walk the text through it, taking an ASCII shortcut first where they
 * can. No function keeps state between calls.
 */
#include "util/kelinternal.h"

#include <charconv>
#include <cmath>

namespace kel::detail
{

char32_t nextCodePoint(std::string_view text, size_t &pos)
{
    // Casting to unsigned makes the range tests against 0x80 and above work where plain char is
    // signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t need;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong two-byte form, and 0xF5
    // and above would pass U+10FFFF; a stray continuation byte (0x80–0xBF) also falls to the else
    // branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The continuation bytes sit at pos+1 through pos+need, so the last must be below size; for
    // example "\xE2\x82" has size 2 and need 2, and 0+2 >= 2 gives U+FFFD.
    if (pos + need >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= need; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed on failure, so the next call starts again at the
            // following byte, which may itself be a valid lead.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += need + 1;
    return cp;
}

bool isValidUtf8(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        size_t before = pos;
        char32_t cp = nextCodePoint(text, pos);
        // A real U+FFFD takes three bytes; a malformed byte is stepped over alone.
        if (cp == 0xFFFD && pos - before != 3)
            return false;
    }
    return true;
}

bool isSpace(char32_t c)
{
    // Tab, line feed, vertical tab, form feed and carriage return, plus the separators 0x1C–0x1F.
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_';
    if (c < 0xA0)
        return false; // C1 controls
    if (c < 0xC0) {
        // Latin-1 punctuation and symbols, except the few letters and numbers among them.
        return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA ||
               (c >= 0xBC && c <= 0xBE);
    }
    // The multiplication and division signs sit among the Latin-1 letters.
    if (c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x0300 && c <= 0x036F)
        return false; // combining marks
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x206F))
        return false; // general punctuation and format characters
    if (c >= 0x20A0 && c <= 0x20FF)
        return false; // currency, combining marks for symbols
    if (c >= 0x2190 && c <= 0x23FF)
        return false; // arrows, mathematical operators, technical symbols
    if (c >= 0x2500 && c <= 0x2BFF)
        return false; // box drawing, shapes, dingbats, more arrows and symbols
    if (c >= 0x2E00 && c <= 0x2E7F)
        return false; // supplemental punctuation
    if (c >= 0x3000 && c <= 0x3004)
        return false; // CJK spaces and marks
    if (c >= 0x3008 && c <= 0x3020)
        return false; // CJK brackets
    if (c >= 0xD800 && c <= 0xF8FF)
        return false; // surrogates and private use
    if (c >= 0xFE10 && c <= 0xFE1F)
        return false;
    if (c >= 0xFE30 && c <= 0xFE6F)
        return false;
    if (c == 0xFEFF)
        return false; // byte-order mark
    if (c >= 0xFF00 && c <= 0xFF0F)
        return false;
    if (c >= 0xFF1A && c <= 0xFF20)
        return false;
    if (c >= 0xFF3B && c <= 0xFF40)
        return false;
    if (c >= 0xFF5B && c <= 0xFF65)
        return false;
    if (c >= 0xFFF0 && c <= 0xFFFF)
        return false; // specials, including the replacement character
    if (c >= 0x1F000 && c <= 0x1FAFF)
        return false; // emoji and pictographs
    if (c >= 0xE0000)
        return false; // tags, private use planes
    return true;
}

std::string_view stripLeading(std::string_view text, size_t *removed)
{
    // count is in code points, so a two-byte no-break space adds 1 to the reader's indentation,
    // not 2.
    size_t pos = 0, count = 0;
    while (pos < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            if (!isSpace(b))
                break;
            ++pos;
        } else {
            // A scratch position, so that a non-space character is decoded but not consumed.
            size_t next = pos;
            if (!isSpace(nextCodePoint(text, next)))
                break;
            pos = next;
        }
        ++count;
    }
    if (removed)
        *removed = count;
    return text.substr(pos);
}

std::string_view strip(std::string_view text)
{
    text = stripLeading(text);
    // Walk forward remembering where the last non-space character ended; walking
    // backwards through UTF-8 is possible but not worth the extra care here.
    size_t pos = 0, end = 0;
    // end stays 0 when every character is a space, which yields an empty view.
    while (pos < text.size()) {
        char32_t c = nextCodePoint(text, pos);
        if (!isSpace(c))
            end = pos;
    }
    return text.substr(0, end);
}

std::string formatFloat(double d)
{
    // These words read back through the reader's number path rather than becoming null.
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    // The sign of zero is kept, so -0.0 is written as "-0.0".
    if (d == 0.0)
        return std::signbit(d) ? "-0.0" : "0.0";

    // Shortest round-trip digits and exponent, then laid out as fixed or scientific.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, size_t(res.ptr - buf));
    // Dropping the sign lets digits[0] be the first significant digit.
    bool negative = sci[0] == '-';
    if (negative)
        sci.remove_prefix(1);
    // digits is the mantissa without its point: "1.2345e+03" gives "12345".
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits += c;
    int exp = 0;
    // from_chars does not accept a leading '+', so it is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);

    std::string out = negative ? "-" : "";
    // Exponents from -4 to 15 are laid out in fixed notation, all others in scientific notation.
    if (exp >= -4 && exp <= 15) {
        if (exp >= 0) {
            // For 100, to_chars gives "1e+02": digits "1", intLen 3, padded to "100.0"; 1234.5
            // gives intLen 4 and "1234.5".
            size_t intLen = size_t(exp) + 1;
            if (digits.size() <= intLen) {
                out += digits;
                out.append(intLen - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, intLen);
                out += '.';
                out.append(digits, intLen, std::string::npos);
            }
        } else {
            // 1.2e-04 gives "0." followed by three zeros and "12": "0.00012".
            out += "0.";
            out.append(size_t(-exp - 1), '0');
            out += digits;
        }
        return out;
    }
    // 1e16 gives "1e+16" and 1.5e-7 gives "1.5e-07"; the exponent always has at least two digits.
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    if (a < 10)
        out += '0';
    out += std::to_string(a);
    return out;
}

} // namespace kel::detail
