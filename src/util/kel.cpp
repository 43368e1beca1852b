/*
 * Implements a dynamic Value that is null, a 64-bit integer, a double, a string, or a list or dict
 * held by shared pointer, so copies of a Value share the same containers. Dict keeps entries in
 * insertion order in a vector and adds a lazily built hash index only once it holds indexThreshold
 * entries. Because shared containers can form cycles, repr tracks the containers being printed,
 * copy maps each source container to its copy, and count throws on any container met twice.
 * Messages go to a replaceable sink guarded by a mutex, or to standard output when none is set.
 */
#include "util/kel.h"

#include "util/kelinternal.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace kel
{

namespace
{

// Function-local statics are created on first use, so the sink works even when called during
// static initialization elsewhere.
std::mutex &sinkMutex()
{
    static std::mutex m;
    return m;
}

MessageSink &sinkSlot()
{
    static MessageSink sink;
    return sink;
}

[[noreturn]] void wrongKind(const char *wanted, const Value &v)
{
    throw Error(std::string("expected ") + wanted + ", got " + v.repr());
}

// Python-like text of a value, cut once it passes `limit` bytes; nodes already on
// the path are written as "..." so that a cyclic tree does not recurse forever.
void reprInto(const Value &v, std::string &out, size_t limit, std::vector<const void *> &path)
{
    // The limit is checked before each element and character, so output can run a little past it
    // and a cut string lacks its closing quote.
    if (out.size() > limit)
        return;
    switch (v.kind()) {
    case Value::Kind::Null:
        out += "None";
        return;
    case Value::Kind::Int:
        out += std::to_string(v.toInt());
        return;
    case Value::Kind::Float:
        out += detail::formatFloat(v.toFloat());
        return;
    case Value::Kind::String: {
        const std::string &s = v.toString();
        out += '\'';
        for (char c : s) {
            if (out.size() > limit)
                return;
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
            }
        }
        out += '\'';
        return;
    }
    case Value::Kind::List: {
        ListPtr l = v.toList();
        // path holds only the containers open above this one, so a list shared by two siblings
        // prints in full both times and only a true cycle becomes [...].
        if (std::find(path.begin(), path.end(), l.get()) != path.end()) {
            out += "[...]";
            return;
        }
        path.push_back(l.get());
        out += '[';
        bool first = true;
        for (const Value &e : *l) {
            if (out.size() > limit)
                break;
            if (!first)
                out += ", ";
            first = false;
            reprInto(e, out, limit, path);
        }
        out += ']';
        path.pop_back();
        return;
    }
    case Value::Kind::Dict: {
        DictPtr d = v.toDict();
        if (std::find(path.begin(), path.end(), d.get()) != path.end()) {
            out += "{...}";
            return;
        }
        path.push_back(d.get());
        out += '{';
        bool first = true;
        for (const auto &item : d->items()) {
            if (out.size() > limit)
                break;
            if (!first)
                out += ", ";
            first = false;
            reprInto(Value(item.first), out, limit, path);
            out += ": ";
            reprInto(item.second, out, limit, path);
        }
        out += '}';
        path.pop_back();
        return;
    }
    }
}

bool numbersEqual(int64_t i, double d)
{
    // A fractional or non-finite double never equals an integer: 3 equals 3.0 but not 3.5.
    if (!std::isfinite(d) || d != std::trunc(d))
        return false;
    // Casting a double outside int64's range is undefined, so those are rejected first; 2^63 is
    // excluded because int64 stops at 2^63-1, while -2^63 is exactly representable.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    return int64_t(d) == i;
}

} // namespace

// ---- Value ----

int64_t Value::toInt() const
{
    if (auto i = std::get_if<int64_t>(&_v))
        return *i;
    if (auto d = std::get_if<double>(&_v)) {
        // Floats convert by truncating toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN,
        // infinities and values beyond int64 throw.
        if (!std::isfinite(*d) || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0)
            throw Error("float out of integer range: " + repr());
        return int64_t(*d);
    }
    wrongKind("an integer", *this);
}

double Value::toFloat() const
{
    if (auto d = std::get_if<double>(&_v))
        return *d;
    if (auto i = std::get_if<int64_t>(&_v))
        return double(*i);
    wrongKind("a float", *this);
}

const std::string &Value::toString() const
{
    if (auto s = std::get_if<std::string>(&_v))
        return *s;
    wrongKind("a string", *this);
}

ListPtr Value::toList() const
{
    if (auto l = std::get_if<ListPtr>(&_v))
        return *l;
    wrongKind("a list", *this);
}

DictPtr Value::toDict() const
{
    if (auto d = std::get_if<DictPtr>(&_v))
        return *d;
    wrongKind("a dict", *this);
}

int64_t Value::intOr(int64_t fallback) const
{
    // Same conversion as toInt, but each case toInt would throw on returns the fallback.
    if (auto i = std::get_if<int64_t>(&_v))
        return *i;
    if (auto d = std::get_if<double>(&_v)) {
        if (std::isfinite(*d) && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return int64_t(*d);
    }
    return fallback;
}

double Value::floatOr(double fallback) const
{
    return isNumber() ? toFloat() : fallback;
}

std::string Value::stringOr(const std::string &fallback) const
{
    if (auto s = std::get_if<std::string>(&_v))
        return *s;
    return fallback;
}

bool Value::truthy() const
{
    // Python-like truth: 0, 0.0, an empty string and an empty or null container are false.
    switch (kind()) {
    case Kind::Null:
        return false;
    case Kind::Int:
        return std::get<int64_t>(_v) != 0;
    case Kind::Float:
        return std::get<double>(_v) != 0.0;
    case Kind::String:
        return !std::get<std::string>(_v).empty();
    case Kind::List: {
        const ListPtr &l = std::get<ListPtr>(_v);
        return l && !l->empty();
    }
    case Kind::Dict: {
        const DictPtr &d = std::get<DictPtr>(_v);
        return d && !d->empty();
    }
    }
    return false;
}

bool Value::operator==(const Value &other) const
{
    if (isNumber() && other.isNumber()) {
        if (isInt() && other.isInt())
            return std::get<int64_t>(_v) == std::get<int64_t>(other._v);
        if (isFloat() && other.isFloat())
            return std::get<double>(_v) == std::get<double>(other._v);
        // Mixed comparisons go through numbersEqual instead of converting the integer to double,
        // so int 9007199254740993 does not equal float 9007199254740992.0 although the integer
        // would round to that double.
        if (isInt())
            return numbersEqual(std::get<int64_t>(_v), std::get<double>(other._v));
        return numbersEqual(std::get<int64_t>(other._v), std::get<double>(_v));
    }
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::String:
        return std::get<std::string>(_v) == std::get<std::string>(other._v);
    case Kind::List: {
        const ListPtr &a = std::get<ListPtr>(_v), &b = std::get<ListPtr>(other._v);
        // Identical pointers are equal without looking inside, which also covers a cyclic
        // container compared with itself; otherwise elements are compared in order.
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        return *a == *b;
    }
    case Kind::Dict: {
        const DictPtr &a = std::get<DictPtr>(_v), &b = std::get<DictPtr>(other._v);
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        return *a == *b;
    }
    default:
        return false;
    }
}

std::string Value::repr() const
{
    std::string out;
    std::vector<const void *> path;
    // The cut at about 4096 bytes keeps error messages built from repr bounded.
    reprInto(*this, out, 4096, path);
    return out;
}

// ---- Dict ----

namespace
{
// Below this many entries lookups scan linearly; from this size on they go through the hash index.
constexpr size_t indexThreshold = 12;
}

Dict::Dict(std::initializer_list<Item> items)
{
    // A repeated key keeps its first position and takes its last value.
    for (const Item &item : items)
        set(item.first, item.second);
}

void Dict::_reindex() const
{
    // Maps each key to its position in _items, rebuilt from scratch.
    _index.clear();
    _index.reserve(_items.size() * 2);
    for (size_t i = 0; i < _items.size(); ++i)
        _index.emplace(_items[i].first, i);
    _indexValid = true;
}

ptrdiff_t Dict::_find(const std::string &key) const
{
    if (_items.size() < indexThreshold) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i].first == key)
                return ptrdiff_t(i);
        return -1;
    }
    // The index is built on the first lookup after the dict reaches the threshold or after a
    // removal, not on insert.
    if (!_indexValid)
        _reindex();
    auto it = _index.find(key);
    return it == _index.end() ? -1 : ptrdiff_t(it->second);
}

const Value &Dict::at(const std::string &key) const
{
    ptrdiff_t i = _find(key);
    if (i < 0)
        throw Error("missing key: " + key);
    return _items[size_t(i)].second;
}

Value Dict::get(const std::string &key, const Value &fallback) const
{
    ptrdiff_t i = _find(key);
    return i < 0 ? fallback : _items[size_t(i)].second;
}

bool Dict::contains(const std::string &key) const
{
    return _find(key) >= 0;
}

void Dict::set(const std::string &key, Value value)
{
    set(std::string(key), std::move(value));
}

void Dict::set(std::string &&key, Value value)
{
    ptrdiff_t i = _find(key);
    // An existing key is overwritten in place, so its position in the order is kept.
    if (i >= 0) {
        _items[size_t(i)].second = std::move(value);
        return;
    }
    // A valid index is kept in step by recording the new position, which is _items.size() before
    // the append; an invalid one is left for _find to rebuild.
    if (_indexValid)
        _index.emplace(key, _items.size());
    if (_items.empty())
        _items.reserve(4); // most Dicts hold a few entries: skip the first regrowths
    _items.emplace_back(std::move(key), std::move(value));
}

bool Dict::remove(const std::string &key)
{
    ptrdiff_t i = _find(key);
    if (i < 0)
        return false;
    // Erasing shifts every later entry down by one, so all stored positions are stale and the
    // whole index is dropped.
    _items.erase(_items.begin() + i);
    _index.clear();
    _indexValid = false;
    return true;
}

void Dict::clear()
{
    _items.clear();
    _index.clear();
    _indexValid = false;
}

void Dict::update(const Dict &other)
{
    if (&other == this)
        return;
    // Present keys are overwritten in place; new keys are appended in other's order.
    for (const Item &item : other._items)
        set(item.first, item.second);
}

std::vector<std::string> Dict::keys() const
{
    std::vector<std::string> out;
    out.reserve(_items.size());
    for (const Item &item : _items)
        out.push_back(item.first);
    return out;
}

std::vector<Value> Dict::values() const
{
    std::vector<Value> out;
    out.reserve(_items.size());
    for (const Item &item : _items)
        out.push_back(item.second);
    return out;
}

Value Dict::getPath(const std::string &dottedPath, const Value &fallback) const
{
    const Dict *d = this;
    size_t start = 0;
    for (;;) {
        size_t dot = dottedPath.find('.', start);
        // Segments between dots are keys, so a.b on {'a': {'b': 1}} gives 1; an empty segment
        // looks up the key "".
        std::string key = dottedPath.substr(start, dot == std::string::npos ? dot : dot - start);
        ptrdiff_t i = d->_find(key);
        if (i < 0)
            return fallback;
        const Value &v = d->_items[size_t(i)].second;
        if (dot == std::string::npos)
            return v;
        // A missing key or a non-dict or null dict before the last segment gives the fallback:
        // a.b.c on the dict above stops at 1.
        if (!v.isDict() || !v.toDict())
            return fallback;
        d = v.toDict().get();
        start = dot + 1;
    }
}

void Dict::setPath(const std::string &dottedPath, Value value)
{
    Dict *d = this;
    size_t start = 0;
    for (;;) {
        size_t dot = dottedPath.find('.', start);
        std::string key = dottedPath.substr(start, dot == std::string::npos ? dot : dot - start);
        if (dot == std::string::npos) {
            d->set(key, std::move(value));
            return;
        }
        Value next = d->get(key);
        // A missing or non-dict intermediate value is replaced by a new empty dict.
        if (!next.isDict() || !next.toDict()) {
            next = Value(newDict());
            d->set(key, next);
        }
        // next shares ownership with the parent's entry, so the raw pointer stays valid while the
        // next segment is written.
        d = next.toDict().get();
        start = dot + 1;
    }
}

bool Dict::operator==(const Dict &other) const
{
    if (this == &other)
        return true;
    if (_items.size() != other._items.size())
        return false;
    // Entry order matters: {'a': 1, 'b': 2} and {'b': 2, 'a': 1} are not equal.
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].first != other._items[i].first || _items[i].second != other._items[i].second)
            return false;
    return true;
}

// ---- messages ----

void setMessageSink(MessageSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

void message(const std::string &text)
{
    // The sink is copied under the lock and called after releasing it, so a sink may itself call
    // message or setMessageSink without deadlock.
    MessageSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = sinkSlot();
    }
    if (sink) {
        sink(text);
        return;
    }
    std::cout << text << std::endl;
}

// ---- free functions ----

DictPtr newDict()
{
    return std::make_shared<Dict>();
}

void clear(Dict &d)
{
    d.clear();
}

namespace
{

// Deep copy that keeps sharing: a node met twice becomes one new node met twice,
// and a cycle is copied as a cycle instead of recursing forever.
struct Copier {
    // Maps each source container's address to its copy; the entry is added before elements are
    // copied, so a cycle back finds the copy in progress.
    std::unordered_map<const void *, Value> done;

    Value copy(const Value &v)
    {
        if (v.isList()) {
            ListPtr src = v.toList();
            if (!src)
                return Value(ListPtr());
            auto it = done.find(src.get());
            if (it != done.end())
                return it->second;
            auto out = std::make_shared<List>();
            done.emplace(src.get(), Value(out));
            out->reserve(src->size());
            for (const Value &e : *src)
                out->push_back(copy(e));
            return Value(out);
        }
        if (v.isDict()) {
            DictPtr src = v.toDict();
            if (!src)
                return Value(DictPtr());
            auto it = done.find(src.get());
            if (it != done.end())
                return it->second;
            return Value(copyDict(*src));
        }
        return v;
    }

    DictPtr copyDict(const Dict &src)
    {
        auto out = newDict();
        done.emplace(&src, Value(out));
        for (const auto &item : src.items())
            out->set(item.first, copy(item.second));
        return out;
    }
};

void countInto(const Value &v, int64_t &n, std::unordered_set<const void *> &seen)
{
    // Every value counts once, containers included and dict keys excluded: [1, [2, 3]] counts 5.
    ++n;
    if (v.isList()) {
        ListPtr l = v.toList();
        if (!l)
            return;
        // Any container met a second time throws, whether through a cycle or because it appears in
        // two places.
        if (!seen.insert(l.get()).second)
            throw Error("recursion!");
        for (const Value &e : *l)
            countInto(e, n, seen);
    } else if (v.isDict()) {
        DictPtr d = v.toDict();
        if (!d)
            return;
        if (!seen.insert(d.get()).second)
            throw Error("recursion!");
        for (const auto &item : d->items())
            countInto(item.second, n, seen);
    }
}

} // namespace

Value copy(const Value &v)
{
    Copier c;
    return c.copy(v);
}

DictPtr copy(const Dict &d)
{
    Copier c;
    return c.copyDict(d);
}

int64_t count(const Value &v)
{
    int64_t n = 0;
    std::unordered_set<const void *> seen;
    countInto(v, n, seen);
    return n;
}

bool isstruct(const Value &v)
{
    return v.isDict() && v.toDict() != nullptr;
}

} // namespace kel
