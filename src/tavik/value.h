#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavik
{

// A value of the object model carried by OBJECT channels: null, boolean, 64-bit integer,
// double, text (UTF-8 bytes), list, tuple (a kind of its own, not a list) and a mapping
// whose keys are values and which keeps insertion order. Comparison is strict: the integer
// 1, the float 1.0 and true are three different values.
class Value
{
public:
    enum class Kind { Null, Bool, Int, Float, String, List, Tuple, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : _kind(Kind::Bool), _int(b ? 1 : 0) {}
    template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value,
                                        int> = 0>
    Value(T i) : _kind(Kind::Int), _int(static_cast<int64_t>(i))
    {
    }
    Value(double f) : _kind(Kind::Float), _float(f) {}
    Value(const char *s) : _kind(Kind::String), _string(s) {}
    Value(std::string s) : _kind(Kind::String), _string(std::move(s)) {}

    static Value list(std::vector<Value> items = {});
    static Value tuple(std::vector<Value> items = {});
    // Entries in order; a repeated key keeps its first place and takes the later value.
    static Value map(std::vector<std::pair<Value, Value>> entries = {});

    Kind kind() const { return _kind; }
    bool is_null() const { return _kind == Kind::Null; }
    bool is_bool() const { return _kind == Kind::Bool; }
    bool is_int() const { return _kind == Kind::Int; }
    bool is_float() const { return _kind == Kind::Float; }
    bool is_string() const { return _kind == Kind::String; }
    bool is_list() const { return _kind == Kind::List; }
    bool is_tuple() const { return _kind == Kind::Tuple; }
    bool is_map() const { return _kind == Kind::Map; }
    // Lists and tuples.
    bool is_sequence() const { return _kind == Kind::List || _kind == Kind::Tuple; }

    // Accessors raise tavik::Error when the value is of another kind.
    bool as_bool() const;
    int64_t as_int() const;
    double as_float() const; // also accepts an integer
    const std::string &as_string() const;
    // Items of a list or tuple.
    const std::vector<Value> &items() const;
    std::vector<Value> &items();
    size_t size() const; // items of a sequence, entries of a mapping, bytes of a text
    const Value &operator[](size_t index) const;

    // Mapping access. `find` returns null when the key is absent.
    size_t map_size() const;
    const Value &key_at(size_t index) const;
    const Value &value_at(size_t index) const;
    const Value *find(const Value &key) const;
    void set(const Value &key, Value value);

    // Python-like display form, for messages and test output.
    std::string repr() const;
    // Truth as the other implementations see it: null, false, 0, 0.0 and empty ones are false.
    bool truthy() const;

    // Moves the text out (the value is left an empty text).
    std::string _take_string() { return std::move(_string); }

    // Appends without looking for an equal key (used by the decoder, which must stay linear);
    // `find` prefers the latest entry, so a repeated key reads as its last value.
    void _append_entry(Value key, Value value);

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }

private:
    Kind _kind = Kind::Null;
    int64_t _int = 0;
    double _float = 0.0;
    std::string _string;
    // Sequence items; for a mapping the keys and values alternate.
    std::vector<Value> _items;
};

} // namespace tavik
