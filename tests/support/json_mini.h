/*
 * Turns a JSON string into a tree of Node values by recursive descent. Object members keep their
 * order as key/value pairs, and numbers keep their written text for later conversion. Parser walks
 * the string with a single index, and value() chooses a branch by the first character. parse()
 * then requires that only whitespace follows. It expects well-formed input: colons and commas are
 * stepped over rather than checked.
 */
#pragma once

// A small JSON reader for the wire vectors (test use only).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace json_mini
{

// One struct serves every JSON type; only the fields that match `type` carry meaning.
struct Node {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool b = false;
    std::string text; // string contents, or the number as written
    std::vector<Node> items;
    std::vector<std::pair<std::string, Node>> members;

    // Linear search in which the first matching key wins; a missing key throws runtime_error.
    const Node &operator[](const std::string &key) const
    {
        for (auto &m : members)
            if (m.first == key)
                return m.second;
        throw std::runtime_error("missing key " + key);
    }
    bool has(const std::string &key) const
    {
        for (auto &m : members)
            if (m.first == key)
                return true;
        return false;
    }
    bool isInteger() const
    {
        // For example, "42" and "-7" count as integers, while "1.5" and "1e3" do not.
        return type == Number && text.find_first_of(".eE") == std::string::npos;
    }
    // std::stoull throws invalid_argument or out_of_range when the text is not a number or is too
    // large.
    uint64_t u64() const { return std::stoull(type == String ? text : text); }
    int64_t i64() const { return std::stoll(text); }
};

class Parser
{
public:
    explicit Parser(const std::string &s) : _s(s) {}
    Node parse()
    {
        Node n = value();
        ws();
        if (_i != _s.size())
            throw std::runtime_error("trailing data");
        return n;
    }

private:
    void ws()
    {
        while (_i < _s.size() &&
               (_s[_i] == ' ' || _s[_i] == '\n' || _s[_i] == '\r' || _s[_i] == '\t'))
            ++_i;
    }
    Node value()
    {
        ws();
        if (_i >= _s.size())
            throw std::runtime_error("end of json");
        char c = _s[_i];
        Node n;
        if (c == '{') {
            n.type = Node::Object;
            ++_i;
            ws();
            // The empty object is handled before the loop, because the loop always reads a key
            // first.
            if (_s[_i] == '}') {
                ++_i;
                return n;
            }
            for (;;) {
                ws();
                std::string k = str();
                ws();
                // The colon is skipped without being checked.
                ++_i; // ':'
                n.members.emplace_back(k, value());
                ws();
                // The separator is consumed: '}' ends the object, and any other character, the
                // comma, goes on to the next member.
                if (_s[_i++] == '}')
                    return n;
            }
        }
        if (c == '[') {
            n.type = Node::Array;
            ++_i;
            ws();
            if (_s[_i] == ']') {
                ++_i;
                return n;
            }
            for (;;) {
                n.items.push_back(value());
                ws();
                // The same rule holds for arrays: ']' ends the array, and anything else is taken
                // as the comma.
                if (_s[_i++] == ']')
                    return n;
            }
        }
        if (c == '"') {
            n.type = Node::String;
            n.text = str();
            return n;
        }
        // compare() with a count that runs past the end compares the shorter tail, so this test
        // never reads out of range.
        if (_s.compare(_i, 4, "true") == 0) {
            n.type = Node::Bool;
            n.b = true;
            _i += 4;
            return n;
        }
        if (_s.compare(_i, 5, "false") == 0) {
            n.type = Node::Bool;
            _i += 5;
            return n;
        }
        if (_s.compare(_i, 4, "null") == 0) {
            _i += 4;
            return n;
        }
        // Any other character starts a number: the longest run of these characters. For example,
        // "-1.5e3," gives the text "-1.5e3" and stops at the comma.
        n.type = Node::Number;
        size_t b = _i;
        while (_i < _s.size() && std::string("+-0123456789.eE").find(_s[_i]) != std::string::npos)
            ++_i;
        n.text = _s.substr(b, _i - b);
        return n;
    }
    static void utf8(std::string &out, uint32_t cp)
    {
        // Encodes a code point as UTF-8. For example, 0xE9 becomes 0xC3 (0xc0|3) and 0xA9
        // (0x80|0x29).
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    std::string str()
    {
        std::string out;
        // The caller must have _i on the opening quote.
        ++_i; // opening quote
        while (_s[_i] != '"') {
            char c = _s[_i++];
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = _s[_i++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                uint32_t cp = std::stoul(_s.substr(_i, 4), nullptr, 16);
                _i += 4;
                if (cp >= 0xd800 && cp < 0xdc00 && _s.compare(_i, 2, "\\u") == 0) {
                    uint32_t lo = std::stoul(_s.substr(_i + 2, 4), nullptr, 16);
                    _i += 6;
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                }
                utf8(out, cp);
                break;
            }
            default:
                out += e;
            }
        }
        ++_i;
        return out;
    }

    // This is a reference, so the string must outlive the Parser; parse() below uses it within one
    // expression.
    const std::string &_s;
    size_t _i = 0;
};

inline Node parse(const std::string &s)
{
    return Parser(s).parse();
}

} // namespace json_mini
