/*
 * Implements Value: builders, checked accessors, mapping lookup and update, a Python-like display
 * form, truth and strict equality. Lists and tuples keep their items in _items. A mapping keeps
 * keys and values alternating in that same vector, so entry i sits at slots 2*i and 2*i+1, and
 * every mapping operation steps by two. Each accessor checks the kind first and throws through
 * wrongKind, whose message names both kinds.
 */
#include "tavik/value.h"

#include "tavik/errors.h"

#include <cmath>
#include <cstdio>

namespace tavik
{

namespace
{

const char *kindName(Value::Kind kind)
{
    switch (kind) {
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Bool:
        return "bool";
    case Value::Kind::Int:
        return "int";
    case Value::Kind::Float:
        return "float";
    case Value::Kind::String:
        return "str";
    case Value::Kind::List:
        return "list";
    case Value::Kind::Tuple:
        return "tuple";
    case Value::Kind::Map:
        return "dict";
    }
    return "?";
}

// Being noreturn lets callers such as size() end on this call without a return statement.
[[noreturn]] void wrongKind(Value::Kind have, const char *want)
{
    throw Error(std::string("Value is a ") + kindName(have) + ", not a " + want + ".");
}

// Builds the single-quoted form for repr(). Backslash, quote, newline, return and tab get
// backslash escapes, and other control bytes and 0x7f get a hex escape (byte 1 gives \x01). Bytes
// from 0x80 up pass through unchanged, so UTF-8 text stays readable.
std::string quoted(const std::string &s)
{
    std::string out = "'";
    for (unsigned char c : s) {
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "'";
}

} // namespace

Value Value::list(std::vector<Value> items)
{
    Value v;
    v._kind = Kind::List;
    v._items = std::move(items);
    return v;
}

Value Value::tuple(std::vector<Value> items)
{
    Value v;
    v._kind = Kind::Tuple;
    v._items = std::move(items);
    return v;
}

// Goes through set(), so duplicate keys merge: (a,1),(b,2),(a,3) give {a: 3, b: 2}. Each set()
// scans all keys, so building is quadratic in the entry count.
Value Value::map(std::vector<std::pair<Value, Value>> entries)
{
    Value v;
    v._kind = Kind::Map;
    for (auto &e : entries)
        v.set(e.first, std::move(e.second));
    return v;
}

bool Value::as_bool() const
{
    if (_kind != Kind::Bool)
        wrongKind(_kind, "bool");
    return _int != 0;
}

int64_t Value::as_int() const
{
    if (_kind != Kind::Int)
        wrongKind(_kind, "int");
    return _int;
}

double Value::as_float() const
{
    // An integer widens to double; a Bool is still rejected.
    if (_kind == Kind::Int)
        return static_cast<double>(_int);
    if (_kind != Kind::Float)
        wrongKind(_kind, "float");
    return _float;
}

const std::string &Value::as_string() const
{
    if (_kind != Kind::String)
        wrongKind(_kind, "str");
    return _string;
}

const std::vector<Value> &Value::items() const
{
    if (!is_sequence())
        wrongKind(_kind, "list or tuple");
    return _items;
}

std::vector<Value> &Value::items()
{
    if (!is_sequence())
        wrongKind(_kind, "list or tuple");
    return _items;
}

size_t Value::size() const
{
    if (is_sequence())
        return _items.size();
    // Counts entries, not stored slots: three entries occupy six values.
    if (is_map())
        return _items.size() / 2;
    if (is_string())
        return _string.size();
    wrongKind(_kind, "container");
}

const Value &Value::operator[](size_t index) const
{
    const auto &v = items();
    if (index >= v.size())
        throw Error("Index out of range.");
    return v[index];
}

size_t Value::map_size() const
{
    if (!is_map())
        wrongKind(_kind, "dict");
    return _items.size() / 2;
}

const Value &Value::key_at(size_t index) const
{
    // map_size() does the kind check, so a non-mapping throws the kind error, not the range error.
    if (index >= map_size())
        throw Error("Index out of range.");
    return _items[2 * index];
}

const Value &Value::value_at(size_t index) const
{
    if (index >= map_size())
        throw Error("Index out of range.");
    return _items[2 * index + 1];
}

const Value *Value::find(const Value &key) const
{
    if (!is_map())
        wrongKind(_kind, "dict");
    // Scans from the last entry down, so when _append_entry has stored a key twice, the later
    // value wins. The i-- > 0 form stops after index 0 without wrapping.
    for (size_t i = _items.size() / 2; i-- > 0;)
        if (_items[2 * i] == key)
            return &_items[2 * i + 1];
    return nullptr;
}

void Value::_append_entry(Value key, Value value)
{
    if (!is_map())
        wrongKind(_kind, "dict");
    _items.push_back(std::move(key));
    _items.push_back(std::move(value));
}

void Value::set(const Value &key, Value value)
{
    if (!is_map())
        wrongKind(_kind, "dict");
    // An existing key is replaced in place and keeps its position; only a new key is appended.
    for (size_t i = 0; i + 1 < _items.size(); i += 2) {
        if (_items[i] == key) {
            _items[i + 1] = std::move(value);
            return;
        }
    }
    _items.push_back(key);
    _items.push_back(std::move(value));
}

std::string Value::repr() const
{
    switch (_kind) {
    case Kind::Null:
        return "None";
    case Kind::Bool:
        return _int ? "True" : "False";
    case Kind::Int:
        return std::to_string(_int);
    case Kind::Float: {
        if (std::isnan(_float))
            return "nan";
        if (std::isinf(_float))
            return _float > 0 ? "inf" : "-inf";
        char buf[40];
        // %.17g keeps enough digits to read the same double back. Output with no point, exponent
        // or letter would read as an integer, so ".0" is added: 1.0 prints as "1" and becomes
        // "1.0", while 1e20 prints "1e+20" and stays.
        std::snprintf(buf, sizeof buf, "%.17g", _float);
        std::string s = buf;
        if (s.find_first_of(".en") == std::string::npos)
            s += ".0";
        return s;
    }
    case Kind::String:
        return quoted(_string);
    case Kind::List:
    case Kind::Tuple: {
        std::string s = _kind == Kind::List ? "[" : "(";
        for (size_t i = 0; i < _items.size(); ++i) {
            if (i)
                s += ", ";
            s += _items[i].repr();
        }
        // A one-item tuple shows a trailing comma, as in (5,).
        if (_kind == Kind::Tuple && _items.size() == 1)
            s += ",";
        return s + (_kind == Kind::List ? "]" : ")");
    }
    case Kind::Map: {
        std::string s = "{";
        for (size_t i = 0; i + 1 < _items.size(); i += 2) {
            if (i)
                s += ", ";
            s += _items[i].repr() + ": " + _items[i + 1].repr();
        }
        return s + "}";
    }
    }
    return "?";
}

bool Value::truthy() const
{
    switch (_kind) {
    case Kind::Null:
        return false;
    case Kind::Bool:
    case Kind::Int:
        return _int != 0;
    case Kind::Float:
        return _float != 0.0;
    case Kind::String:
        return !_string.empty();
    default:
        return !_items.empty();
    }
}

bool Value::operator==(const Value &other) const
{
    if (_kind != other._kind)
        return false;
    switch (_kind) {
    case Kind::Null:
        return true;
    case Kind::Bool:
    case Kind::Int:
        return _int == other._int;
    case Kind::Float:
        // Bitwise identity for NaN, numeric equality otherwise.
        if (std::isnan(_float) && std::isnan(other._float))
            return true;
        // signbit keeps 0.0 and -0.0 apart, which == alone would treat as equal.
        return _float == other._float && std::signbit(_float) == std::signbit(other._float);
    case Kind::String:
        return _string == other._string;
    default:
        // Containers compare their stored vectors item by item, recursing into this operator. Two
        // mappings with the same entries in a different insertion order are therefore unequal.
        return _items == other._items;
    }
}

} // namespace tavik
