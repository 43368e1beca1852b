// Reading the notation. Every step is a single forward scan of its line, so a
// hostile file costs time in proportion to its size.

#include "util/kel.h"

#include "util/kelinternal.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <sstream>

namespace kel
{

namespace
{

using detail::isSpace;
using detail::isWordChar;
using detail::nextCodePoint;
using detail::strip;
using detail::stripLeading;

inline bool asciiWord(unsigned char b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Magnitude class of a decimal number the parser found out of range: a positive
// decimal exponent means it overflowed, otherwise it underflowed to zero.
bool overflows(std::string_view text)
{
    long long exp10 = 0;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    long long intDigits = 0, leadingFracZeros = 0;
    bool seenNonZero = false, inFrac = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.') {
            inFrac = true;
        } else if (c >= '0' && c <= '9') {
            if (!inFrac) {
                if (c != '0' || seenNonZero) {
                    seenNonZero = true;
                    ++intDigits;
                }
            } else if (!seenNonZero) {
                if (c == '0')
                    ++leadingFracZeros;
                else
                    seenNonZero = true;
            }
        } else {
            break;
        }
    }
    if (i + 1 < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        long long e = 0;
        auto r = std::from_chars(text.data() + i + 1 + (text[i + 1] == '+'),
                                 text.data() + text.size(), e);
        if (r.ec == std::errc::result_out_of_range)
            return text[i + 1] != '-';
        exp10 = e;
    }
    long long magnitude = intDigits > 0 ? intDigits + exp10 : exp10 - leadingFracZeros;
    return magnitude > 0;
}

class Reader
{
public:
    DictPtr read(std::string_view text);

private:
    Value _value(std::string_view text);
    Value _number(std::string_view text);
    Value _string(std::string_view text);
    Value _shortList(std::string_view text);
    void _say(const char *prefix, const char *suffix = "");

    size_t _line = 0;
    std::vector<std::string_view> _pieces; // of the one-line list being read
};

void Reader::_say(const char *prefix, const char *suffix)
{
    message(prefix + std::to_string(_line) + suffix);
}

Value Reader::_value(std::string_view text)
{
    if (text.empty()) {
        _say("KEL: no value specified at line ", ".");
        return Value();
    }
    char c = text[0];
    if (c == '-' || c == '.' || (c >= '0' && c <= '9'))
        return _number(text);
    if (c == '\'')
        return _string(text);
    if (startsWith(text, "dict:"))
        return Value(newDict());
    if (startsWith(text, "list:"))
        return Value(std::make_shared<List>());
    if (c == '[')
        return _shortList(text);
    if (startsWith(text, "Null") || startsWith(text, "None"))
        return Value();
    // The writer puts a positive infinity and not-a-number as these words; reading them
    // back as numbers keeps the value instead of turning it into null.
    if (startsWith(text, "inf") || startsWith(text, "nan")) {
        std::string_view word = strip(text.substr(0, text.find('#')));
        if (word == "inf" || word == "nan")
            return _number(text);
    }
    _say("KEL: invalid type on line ", ".");
    return Value();
}

Value Reader::_number(std::string_view text)
{
    text = strip(text.substr(0, text.find('#')));
    const char *first = text.data(), *last = text.data() + text.size();
    if (!text.empty()) {
        int64_t i = 0;
        auto r = std::from_chars(first, last, i);
        if (r.ec == std::errc() && r.ptr == last)
            return Value(i);
        // Digits past the integer range still make a number: read it as a float.
        if (text.find('(') == std::string_view::npos) {
            double d = 0;
            auto rf = std::from_chars(first, last, d);
            if (rf.ptr == last) {
                if (rf.ec == std::errc())
                    return Value(d);
                if (rf.ec == std::errc::result_out_of_range) {
                    bool negative = text[0] == '-';
                    if (overflows(text))
                        return Value(negative ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity());
                    return Value(negative ? -0.0 : 0.0);
                }
            }
        }
    }
    _say("KEL: could not parse number on line ", ".");
    return Value();
}

Value Reader::_string(std::string_view text)
{
    // The closing quote: a backslash always takes the next character with it, and
    // a quote straight after the opening one does not close.
    size_t close = std::string_view::npos;
    for (size_t i = 1; i < text.size();) {
        char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '\'' && i > 1) {
            close = i;
            break;
        }
        ++i;
    }
    if (close == std::string_view::npos) {
        if (text.find("''") != std::string_view::npos)
            return Value(std::string());
        _say("KEL: string not ended correctly on line ", ".");
        return Value();
    }
    std::string_view body = text.substr(1, close - 1);
    if (body.find('\\') == std::string_view::npos)
        return Value(std::string(body));
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        char n = body[i + 1];
        if (n == '\\') {
            out += '\\';
            ++i;
        } else if (n == 'n') {
            out += '\n';
            ++i;
        } else if (n == 'r') {
            out += '\r';
            ++i;
        } else if (n == '\'') {
            out += '\'';
            ++i;
        } else if (startsWith(body.substr(i + 1), "x0b")) {
            out += '\v';
            i += 3;
        } else if (startsWith(body.substr(i + 1), "x0c")) {
            out += '\f';
            i += 3;
        } else {
            out += c;
            out += n;
            ++i;
        }
    }
    return Value(std::move(out));
}

Value Reader::_shortList(std::string_view text)
{
    // Cut first, then parse: the list is allocated once at its final size.
    _pieces.clear();
    bool closed = false;
    size_t start = 1;
    bool inString = false;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '\'')
                inString = false;
            continue;
        }
        if (c == '\'') {
            inString = true;
        } else if (c == ',') {
            _pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        } else if (c == ']') {
            std::string_view rest = text.substr(start, i - start);
            if (!strip(rest).empty())
                _pieces.push_back(rest);
            closed = true;
            break;
        }
    }
    auto list = std::make_shared<List>();
    list->reserve(_pieces.size());
    for (std::string_view p : _pieces) {
        p = stripLeading(p);
        // A piece never holds a comma or closing bracket outside a string, so a
        // nested list can never close: say so without rescanning the piece.
        if (!p.empty() && p[0] == '[') {
            _say("KEL: short list not closed right on line ", ".");
            list->push_back(Value(std::make_shared<List>()));
            continue;
        }
        list->push_back(_value(p));
    }
    if (!closed)
        _say("KEL: short list not closed right on line ", ".");
    return Value(list);
}

// Real documents nest a handful of levels. A container this deep in the tree is
// not opened: the line below it is treated like any line without a container to
// open, so that a hostile file cannot build a tree whose recursive walks (writing,
// copying, freeing) would exhaust the stack. The stack of open containers alone
// does not bound the depth, since a pending container outlives dedentation.
constexpr size_t maxDepth = 1000;

struct Frame {
    size_t indent;
    DictPtr dict; // exactly one of dict and list is set
    ListPtr list;
    size_t depth; // of the container in the tree, the root being 0
};

DictPtr Reader::read(std::string_view text)
{
    DictPtr root = newDict();
    std::vector<Frame> stack{{0, root, nullptr, 0}};
    size_t current = 0;
    DictPtr pendingDict;
    ListPtr pendingList;
    size_t pendingDepth = 0;

    size_t pos = 0;
    const size_t n = text.size();
    _line = 0;
    while (pos < n) {
        size_t end = pos;
        while (end < n) {
            char c = text[end];
            if (c == '\n' || c == '\r' || c == '\v' || c == '\f')
                break;
            ++end;
        }
        std::string_view raw = text.substr(pos, end - pos);
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
        ++_line;

        size_t indent = 0;
        std::string_view line = stripLeading(raw, &indent);
        if (line.empty() || line[0] == '#')
            continue;

        if (indent < current) {
            while (stack.back().indent > indent)
                stack.pop_back();
            if (stack.back().indent != indent)
                _say("KEL: Ignoring wrong dedentation at ");
            current = indent;
        } else if (indent > current) {
            if ((pendingDict || pendingList) && pendingDepth < maxDepth) {
                stack.push_back(
                    {indent, std::move(pendingDict), std::move(pendingList), pendingDepth});
                pendingDict = nullptr;
                pendingList = nullptr;
                current = indent;
            } else {
                _say("KEL: Ignoring wrong indentation at ");
            }
        }

        // Key: word characters, optional spaces, "=".
        size_t p = 0;
        while (p < line.size()) {
            unsigned char b = static_cast<unsigned char>(line[p]);
            if (b < 0x80) {
                if (!asciiWord(b))
                    break;
                ++p;
            } else {
                size_t next = p;
                if (!isWordChar(nextCodePoint(line, next)))
                    break;
                p = next;
            }
        }
        bool hasKey = false;
        std::string_view key, valueText = line;
        if (p > 0) {
            size_t q = p;
            while (q < line.size() && line[q] == ' ')
                ++q;
            if (q < line.size() && line[q] == '=') {
                hasKey = true;
                key = line.substr(0, p);
                valueText = stripLeading(line.substr(q + 1));
            }
        }

        Value value = _value(valueText);
        Frame &top = stack.back();
        if (value.isDict()) {
            pendingDict = value.toDict();
            pendingList = nullptr;
            pendingDepth = top.depth + 1;
        } else if (value.isList()) {
            pendingList = value.toList();
            pendingDict = nullptr;
            pendingDepth = top.depth + 1;
        }
        if (top.dict) {
            if (hasKey)
                top.dict->set(std::string(key), std::move(value));
            else
                _say("KEL: unnamed item in dict on line ");
        } else {
            if (!hasKey)
                top.list->push_back(std::move(value));
            else
                _say("KEL: named item in list on line ");
        }
    }
    return root;
}

} // namespace

DictPtr ReaderWriter::read(const std::string &text)
{
    Reader r;
    return r.read(text);
}

DictPtr loads(const std::string &text)
{
    return ReaderWriter().read(text);
}

DictPtr load(std::istream &in)
{
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error("could not read the settings stream");
    if (!detail::isValidUtf8(bytes))
        throw Error("the settings text is not valid UTF-8");
    return loads(bytes);
}

DictPtr load(const std::string &path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw Error(path + " is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error("could not open " + path);
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad())
        throw Error("could not read " + path);
    std::string bytes = std::move(buf).str();
    if (!detail::isValidUtf8(bytes))
        throw Error(path + " is not valid UTF-8");
    return loads(bytes);
}

} // namespace kel
