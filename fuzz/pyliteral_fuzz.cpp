// Fuzzes the safe literal reader that reads the arguments of startexternalshell from other
// programs: any bytes read to a value or fail with PyLiteralError; a value written back as a
// literal reads the same again; and any text quoted by pythonRepr reads back unchanged.
#include "util/pyliteral.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

// The literal form of a value, as the reader's own counterpart would write it.
std::string literal(const kel::Value &v)
{
    if (v.isNull())
        return "None";
    if (v.isInt())
        return std::to_string(v.toInt());
    if (v.isFloat()) {
        if (!std::isfinite(v.toFloat()))
            std::abort(); // no literal the reader takes stands for these
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.toFloat());
        std::string s(buf);
        if (s.find_first_of(".en") == std::string::npos)
            s += ".0";
        return s;
    }
    if (v.isString())
        return ruva::pythonRepr(v.toString());
    if (v.isList()) {
        std::string s = "[";
        for (const kel::Value &item : *v.toList())
            s += literal(item) + ", ";
        return s + "]";
    }
    std::string s = "{";
    for (const auto &item : v.toDict()->items())
        s += ruva::pythonRepr(item.first) + ": " + literal(item.second) + ", ";
    return s + "}";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);

    const kel::Value quoted = ruva::readPythonLiteral(ruva::pythonRepr(bytes));
    if (!quoted.isString() || quoted.toString() != bytes)
        std::abort();

    kel::Value v;
    try {
        v = ruva::readPythonLiteral(bytes);
    } catch (const ruva::PyLiteralError &) {
        return 0;
    }
    const kel::Value again = ruva::readPythonLiteral(literal(v));
    if (!(again == v))
        std::abort();
    return 0;
}
