/*
 * Converts values recursively between the settings notation's kel values and the messaging
 * library's tavik values, one switch case per kind, descending into lists and mappings. Dicts go
 * out as maps with text keys, and maps come back as Dicts keyed by text.
 */
#include "core/kernel/valueconversion.h"

namespace ruva
{

// Builds the map entry by entry in the Dict's item order, converting each value recursively; an
// empty Dict gives an empty map.
tavik::Value kelToTavik(const kel::Dict &dict)
{
    tavik::Value map = tavik::Value::map();
    for (const auto &item : dict.items())
        map._append_entry(tavik::Value(item.first), kelToTavik(item.second));
    return map;
}

tavik::Value kelToTavik(const kel::Value &value)
{
    switch (value.kind()) {
    case kel::Value::Kind::Null:
        return tavik::Value();
    case kel::Value::Kind::Int:
        return tavik::Value(value.toInt());
    case kel::Value::Kind::Float:
        return tavik::Value(value.toFloat());
    case kel::Value::Kind::String:
        return tavik::Value(value.toString());
    case kel::Value::Kind::List: {
        // Each element is converted recursively, so nested lists and Dicts inside a list come out
        // as nested tavik lists and maps.
        std::vector<tavik::Value> items;
        for (const auto &v : *value.toList())
            items.push_back(kelToTavik(v));
        return tavik::Value::list(std::move(items));
    }
    case kel::Value::Kind::Dict:
        return kelToTavik(*value.toDict());
    }
    return tavik::Value();
}

kel::Value tavikToKel(const tavik::Value &value)
{
    switch (value.kind()) {
    case tavik::Value::Kind::Null:
        return kel::Value();
    case tavik::Value::Kind::Bool:
        return kel::Value(value.as_bool());
    case tavik::Value::Kind::Int:
        return kel::Value(static_cast<long long>(value.as_int()));
    case tavik::Value::Kind::Float:
        return kel::Value(value.as_float());
    case tavik::Value::Kind::String:
        return kel::Value(value.as_string());
    case tavik::Value::Kind::List:
    // Tuples fold into lists, so a tuple that goes out and comes back arrives as a list.
    case tavik::Value::Kind::Tuple: {
        kel::List items;
        for (const auto &v : value.items())
            items.push_back(tavikToKel(v));
        return kel::Value(std::move(items));
    }
    case tavik::Value::Kind::Map: {
        auto dict = kel::newDict();
        // Keys are read by index from 0 to map_size() - 1.
        for (size_t i = 0; i < value.map_size(); ++i) {
            const tavik::Value &key = value.key_at(i);
            // A key that is not text, such as the integer 3, becomes the text that repr() gives
            // for it.
            dict->set(key.is_string() ? key.as_string() : key.repr(),
                      tavikToKel(value.value_at(i)));
        }
        return kel::Value(dict);
    }
    }
    return kel::Value();
}

} // namespace ruva
