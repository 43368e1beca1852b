#pragma once
// The settings notation: an indentation-based text format for configuration,
// themes and kernel descriptions. Plain C++ (no Qt), no state between calls.
//
// Dicts and lists are shared by reference, as in the documents' users: clearing a
// Dict is seen by every holder, and `count` detects a node met twice by identity.
// `copy` makes a deep copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kel {

class Dict;
class Value;
using List = std::vector<Value>;
using DictPtr = std::shared_ptr<Dict>;
using ListPtr = std::shared_ptr<List>;

// Raised by Dict::at for a missing key, by `count` ("recursion!") and by `load`
// for unreadable or undecodable files.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One notation value: null, integer, float, text, list or Dict.
class Value {
public:
    enum class Kind { Null, Int, Float, String, List, Dict };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _v(int64_t(b ? 1 : 0)) {}
    Value(int i) : _v(int64_t(i)) {}
    Value(long i) : _v(int64_t(i)) {}
    Value(long long i) : _v(int64_t(i)) {}
    Value(unsigned i) : _v(int64_t(i)) {}
    Value(double d) : _v(d) {}
    Value(const char *s) : _v(std::string(s)) {}
    Value(std::string s) : _v(std::move(s)) {}
    Value(List l) : _v(std::make_shared<List>(std::move(l))) {}
    Value(ListPtr l) : _v(std::move(l)) {}
    Value(DictPtr d) : _v(std::move(d)) {}

    Kind kind() const { return Kind(_v.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isFloat() const { return kind() == Kind::Float; }
    bool isNumber() const { return isInt() || isFloat(); }
    bool isString() const { return kind() == Kind::String; }
    bool isList() const { return kind() == Kind::List; }
    bool isDict() const { return kind() == Kind::Dict; }

    // Checked accessors: raise Error on the wrong kind.
    int64_t toInt() const;          // a float is truncated
    double toFloat() const;         // an integer is widened
    const std::string &toString() const;
    ListPtr toList() const;
    DictPtr toDict() const;

    // Lenient accessors for configuration reading: the fallback on any other kind.
    int64_t intOr(int64_t fallback) const;
    double floatOr(double fallback) const;
    std::string stringOr(const std::string &fallback) const;
    bool truthy() const;            // non-zero number, non-empty text/list/Dict

    // Structural equality (a Dict compares keys in order).
    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

    // Short text form for messages (a Python-like repr).
    std::string repr() const;

private:
    std::variant<std::monostate, int64_t, double, std::string, ListPtr, DictPtr> _v;
};

// Insertion-ordered mapping from text keys to values. Setting an existing key
// replaces the value in place; a new key goes to the end.
class Dict {
public:
    using Item = std::pair<std::string, Value>;

    Dict() = default;
    Dict(std::initializer_list<Item> items);
    virtual ~Dict() = default;

    const Value &at(const std::string &key) const;   // Error when missing
    Value get(const std::string &key, const Value &fallback = Value()) const;
    bool contains(const std::string &key) const;
    void set(const std::string &key, Value value);
    void set(std::string &&key, Value value);
    bool remove(const std::string &key);             // false when missing
    void clear();
    void update(const Dict &other);                  // set each entry of other, in its order

    std::vector<std::string> keys() const;
    std::vector<Value> values() const;
    const std::vector<Item> &items() const { return _items; }
    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }

    // Dotted-path access ("settings.language"); missing intermediate Dicts give the fallback.
    Value getPath(const std::string &dottedPath, const Value &fallback = Value()) const;
    // Creates intermediate Dicts as needed.
    void setPath(const std::string &dottedPath, Value value);

    bool operator==(const Dict &other) const;
    bool operator!=(const Dict &other) const { return !(*this == other); }

private:
    ptrdiff_t _find(const std::string &key) const;
    void _reindex() const;
    std::vector<Item> _items;
    // Key -> position, built once a Dict grows past a few entries so that reading a
    // file with many keys stays linear; dropped (and rebuilt on demand) on removal.
    mutable std::unordered_map<std::string, size_t> _index;
    mutable bool _indexValid = false;
};

// Where messages ("KEL: ...") go; standard output by default. Tests may redirect.
using MessageSink = std::function<void(const std::string &)>;
void setMessageSink(MessageSink sink);   // an empty function restores standard output
void message(const std::string &text);

DictPtr newDict();                        // `new`
void clear(Dict &d);
Value copy(const Value &v);               // deep copy
DictPtr copy(const Dict &d);
int64_t count(const Value &v);            // Error("recursion!") on a node met twice
bool isstruct(const Value &v);

DictPtr loads(const std::string &text);
DictPtr load(const std::string &path);    // Error when unreadable or not UTF-8
DictPtr load(std::istream &in);
std::string saves(const Dict &d);
void save(const std::string &path, const Dict &d);   // Error when unwritable
void save(std::ostream &out, const Dict &d);

// The reader/writer object behind the free functions.
class ReaderWriter {
public:
    DictPtr read(const std::string &text);
    std::string save(const Dict &d);
};

} // namespace kel
