/*
 * Parses one Python literal into a kel::Value with a recursive-descent Reader, and writes a text
 * back as a quoted Python literal. readPythonLiteral runs Reader::readAll, which reads a value and
 * then allows only whitespace. value picks mapping, list, tuple, text, number or name from the
 * next character and descends with a depth count. Texts are collected as UTF-8 bytes, escapes
 * decoded on the way. Every error throws PyLiteralError carrying the read offset; pythonRepr uses
 * no shared state.
 */
#include "util/pyliteral.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace ruva
{

namespace
{

// Deep enough for any real description, shallow enough that recursion stays safe.
constexpr int MaxDepth = 100;

// Writes a code point as one to four UTF-8 bytes: 0xE9 gives C3 A9, 0x20AC gives E2 82 AC. Callers
// keep cp at most 0x10FFFF (hexDigits checks it, and an octal escape reaches at most 0777).
void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isIdentChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_';
}

// `_i` is the read offset into `_s`. Each reading method starts at `_i` and leaves it just past
// what it consumed. `_s` is a reference, so the text must outlive the Reader.
class Reader
{
public:
    explicit Reader(const std::string &text) : _s(text) {}

    // For "1 2" the value 1 is read, and the leftover text fails at position 2.
    kel::Value readAll()
    {
        kel::Value v = value(0);
        skipSpace();
        if (_i != _s.size())
            fail("unexpected text after the literal");
        return v;
    }

private:
    // The position is `_i` when the error is thrown; several callers move `_i` back first so that
    // it points at the start of the bad token.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw PyLiteralError(what + " at position " + std::to_string(_i));
    }

    void skipSpace()
    {
        while (_i < _s.size() &&
               (_s[_i] == ' ' || _s[_i] == '\t' || _s[_i] == '\n' || _s[_i] == '\r'))
            ++_i;
    }

    // Returns '\0' at the end, so every peek-based check treats the end of the text as that
    // character; value then reports "literal expected".
    char peek() const { return _i < _s.size() ? _s[_i] : '\0'; }

    // Skips at most two prefix letters from r, R, u, U and then needs a quote: "r'x'" and "Ur'x'"
    // qualify. "b'x'" does not; it falls to name() and fails with "'b' is not a literal".
    bool startsString() const
    {
        size_t j = _i;
        while (j < _s.size() && j < _i + 2 && std::string("rRuU").find(_s[j]) != std::string::npos)
            ++j;
        return j < _s.size() && (_s[j] == '\'' || _s[j] == '"');
    }

    // The top value has depth 0 and each container reads its items one level deeper, so reading
    // stops with an error before recursion goes past MaxDepth levels.
    kel::Value value(int depth)
    {
        if (depth > MaxDepth)
            fail("literal nested too deeply");
        skipSpace();
        const char c = peek();
        if (c == '\0')
            fail("literal expected");
        if (c == '{')
            return mapping(depth);
        if (c == '[')
            return sequence(depth, ']');
        if (c == '(')
            return parenthesised(depth);
        if (startsString())
            return strings();
        // A sign or a dot also starts a number: "-3", "+1", ".5".
        if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))
            return number();
        if (isIdentChar(c))
            return name();
        fail(std::string("unexpected character '") + c + "'");
    }

    // True and False become the integers 1 and 0, and None becomes an empty Value. On any other
    // word `_i` goes back to its start, so the error points at the word.
    kel::Value name()
    {
        const size_t start = _i;
        while (_i < _s.size() && isIdentChar(_s[_i]))
            ++_i;
        const std::string word = _s.substr(start, _i - start);
        if (word == "True")
            return kel::Value(1);
        if (word == "False")
            return kel::Value(0);
        if (word == "None")
            return kel::Value();
        _i = start;
        fail("'" + word + "' is not a literal");
    }

    // A trailing comma is allowed: "[1, 2,]" gives two items. "[1 2]" fails with "',' or ']'
    // expected". An unclosed "[1," reaches the end, where value fails with "literal expected".
    kel::Value sequence(int depth, char close)
    {
        ++_i; // the opening bracket
        kel::List items;
        skipSpace();
        while (peek() != close) {
            items.push_back(value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++_i;
                skipSpace();
            } else if (peek() != close) {
                fail(std::string("',' or '") + close + "' expected");
            }
        }
        ++_i;
        return kel::Value(std::move(items));
    }

    // A tuple, or a value in parentheses.
    kel::Value parenthesised(int depth)
    {
        ++_i;
        skipSpace();
        if (peek() == ')') {
            ++_i;
            return kel::Value(kel::List{});
        }
        // "()" gave an empty list above. Here "(1)" returns the bare 1, while "(1,)" and "(1, 2)"
        // go on to become lists.
        kel::Value first = value(depth + 1);
        skipSpace();
        if (peek() == ')') {
            ++_i;
            return first;
        }
        if (peek() != ',')
            fail("',' or ')' expected");
        kel::List items{first};
        ++_i;
        skipSpace();
        while (peek() != ')') {
            items.push_back(value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++_i;
                skipSpace();
            } else if (peek() != ')') {
                fail("',' or ')' expected");
            }
        }
        ++_i;
        return kel::Value(std::move(items));
    }

    kel::Value mapping(int depth)
    {
        ++_i;
        auto d = kel::newDict();
        skipSpace();
        while (peek() != '}') {
            // Keys go through strings(), so "{1: 2}" fails, and adjacent texts join: {'a' 'b': 1}
            // has the key "ab".
            if (!startsString())
                fail("mapping keys must be texts");
            const kel::Value key = strings();
            skipSpace();
            if (peek() != ':')
                fail("':' expected");
            ++_i;
            d->set(key.toString(), value(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++_i;
                skipSpace();
            } else if (peek() != '}') {
                fail("',' or '}' expected");
            }
        }
        ++_i;
        return kel::Value(d);
    }

    // One or more adjacent texts, joined as the language joins them.
    kel::Value strings()
    {
        std::string out;
        do {
            // Adjacent texts may be split by spaces or line breaks, since skipSpace passes
            // newlines: 'a' "b" reads as "ab".
            oneString(out);
            skipSpace();
        } while (startsString());
        return kel::Value(out);
    }

    void oneString(std::string &out)
    {
        bool raw = false;
        // startsString has already found a quote within two letters, so this loop ends there; any
        // r or R among those letters makes the text raw.
        while (peek() != '\'' && peek() != '"') {
            if (peek() == 'r' || peek() == 'R')
                raw = true;
            ++_i;
        }
        const char q = _s[_i];
        // Three equal quotes open a triple-quoted text. Two quotes followed by anything else are
        // an empty text closed at once.
        const bool triple = _s.compare(_i, 3, std::string(3, q)) == 0;
        _i += triple ? 3 : 1;
        for (;;) {
            if (_i >= _s.size())
                fail("unterminated text");
            const char c = _s[_i];
            // Inside triple quotes a single quote character is kept; only three in a row end the
            // text.
            if (c == q && (!triple || _s.compare(_i, 3, std::string(3, q)) == 0)) {
                _i += triple ? 3 : 1;
                return;
            }
            // Only triple-quoted texts may hold a raw line break.
            if ((c == '\n' || c == '\r') && !triple)
                fail("line end in a text");
            if (c != '\\') {
                out += c;
                ++_i;
                continue;
            }
            if (_i + 1 >= _s.size())
                fail("unterminated text");
            // r'a\'b' gives a, backslash, quote, b: both characters are kept and the quote is
            // skipped over.
            if (raw) {
                // A raw text keeps the backslash, but an escaped quote does not end it.
                out += c;
                out += _s[_i + 1];
                _i += 2;
                continue;
            }
            escape(out);
        }
    }

    void escape(std::string &out)
    {
        // Both the backslash and the escape letter are consumed before decoding, so hexDigits and
        // the octal loop start on the digits.
        const char e = _s[_i + 1];
        _i += 2;
        switch (e) {
        case '\n':
            // A backslash before a line feed joins the lines and adds nothing.
            return; // a continued line
        case '\\': out += '\\'; return;
        case '\'': out += '\''; return;
        case '"': out += '"'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'a': out += '\a'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'v': out += '\v'; return;
        case 'x': appendUtf8(out, hexDigits(2)); return;
        case 'u': appendUtf8(out, hexDigits(4)); return;
        case 'U': appendUtf8(out, hexDigits(8)); return;
        default: break;
        }
        // Up to three octal digits: "\101" gives 65 ('A'), "\0" a NUL, and "\777" gives 511,
        // written as two UTF-8 bytes.
        if (e >= '0' && e <= '7') {
            uint32_t cp = uint32_t(e - '0');
            for (int n = 0; n < 2 && peek() >= '0' && peek() <= '7'; ++n)
                cp = cp * 8 + uint32_t(_s[_i++] - '0');
            appendUtf8(out, cp);
            return;
        }
        // An unknown escape stays as written, as the language keeps it.
        out += '\\';
        out += e;
    }

    uint32_t hexDigits(int count)
    {
        uint32_t cp = 0;
        for (int n = 0; n < count; ++n) {
            if (!isHex(peek()))
                fail("truncated \\x, \\u or \\U escape");
            cp = cp * 16 + uint32_t(std::stoul(std::string(1, _s[_i++]), nullptr, 16));
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail("escape is not a character");
        return cp;
    }

    kel::Value number()
    {
        const size_t start = _i;
        std::string digits;
        bool negative = false;
        // Whitespace may follow the sign: "- 5" reads as -5.
        if (peek() == '-' || peek() == '+') {
            negative = peek() == '-';
            ++_i;
            skipSpace();
        }
        int base = 10;
        if (peek() == '0' && _i + 1 < _s.size()) {
            // OR-ing with 0x20 lower-cases an ASCII letter, so "0X1F" is treated like "0x1f" (base
            // 16, value 31).
            const char p = char(_s[_i + 1] | 0x20);
            base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
            if (base != 10)
                _i += 2;
        }
        bool isFloat = false;
        while (_i < _s.size()) {
            const char c = _s[_i];
            if (c == '_') {
                ++_i;
                continue;
            }
            // In bases 8 and 2 every decimal digit is collected, and strtoll rejects the rest:
            // "0o19" collects "19", strtoll stops at '9', and the number is malformed.
            const bool digit = base == 16 ? isHex(c) : (c >= '0' && c <= '9');
            if (digit) {
                digits += c;
            } else if (base == 10 && c == '.') {
                isFloat = true;
                digits += c;
            } else if (base == 10 && (c == 'e' || c == 'E')) {
                isFloat = true;
                digits += c;
                // The exponent's sign is taken with the 'e', as in "1e-5".
                if (_i + 1 < _s.size() && (_s[_i + 1] == '+' || _s[_i + 1] == '-'))
                    digits += _s[++_i];
            } else {
                break;
            }
            ++_i;
        }
        // A letter or underscore right after the digits, as in "12abc" or "0x1g", makes the number
        // malformed instead of leaving a name behind.
        if (_i < _s.size() && isIdentChar(_s[_i]))
            fail("malformed number");
        // A lone sign, a lone dot, or "0x" with no digits ends here.
        if (digits.empty() || digits == ".") {
            _i = start;
            fail("malformed number");
        }
        // The sign is added back in front of the digits, after the base prefix: "-0x10" becomes
        // "-10" in base 16, which is -16.
        const std::string text = (negative ? "-" : "") + digits;
        char *end = nullptr;
        // errno is cleared so that ERANGE can only come from this conversion:
        // "99999999999999999999" is out of range, and "1e999" is a malformed number.
        errno = 0;
        if (isFloat) {
            const double d = std::strtod(text.c_str(), &end);
            if (*end != '\0' || errno == ERANGE) {
                _i = start;
                fail("malformed number");
            }
            return kel::Value(d);
        }
        const long long n = std::strtoll(text.c_str(), &end, base);
        if (*end != '\0' || errno == ERANGE) {
            _i = start;
            fail(errno == ERANGE ? "integer out of range" : "malformed number");
        }
        return kel::Value(n);
    }

    const std::string &_s;
    size_t _i = 0;
};

} // namespace

kel::Value readPythonLiteral(const std::string &text)
{
    return Reader(text).readAll();
}

std::string pythonRepr(const std::string &text)
{
    // Double quotes only when they avoid escaping: it's becomes "it's", while a'b"c becomes
    // 'a\'b"c'.
    const bool dq = text.find('\'') != std::string::npos && text.find('"') == std::string::npos;
    const char q = dq ? '"' : '\'';
    std::string out(1, q);
    // Iterating as unsigned char keeps bytes of 0x80 and above out of the control test, so UTF-8
    // sequences pass through unchanged.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == q) {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += char(c);
        }
    }
    out += q;
    return out;
}

} // namespace ruva
