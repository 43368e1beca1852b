#pragma once
// Python literal syntax, both ways, without ever evaluating anything: a small reader for
// the literal mappings other programs send us, and the quoted form of a text as Python
// writes it.

#include "util/kel.h"

#include <stdexcept>
#include <string>

namespace ruva
{

class PyLiteralError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Reads one literal: texts (quotes of both kinds, triple quotes, r/u prefixes, escapes,
// adjacent texts joined), integers (decimal, 0x, 0o, 0b, underscores, within 64 bits),
// floats, True/False (1/0), None (null), lists, tuples (as lists) and mappings with text
// keys, nested up to a fixed depth. Anything else (names, calls, operators, bytes, sets,
// trailing text) raises PyLiteralError.
kel::Value readPythonLiteral(const std::string &text);

// The text as a quoted literal: in single quotes, or in double quotes when it holds a single
// quote and no double quote; backslashes doubled, the enclosing quote escaped, line feed,
// carriage return and tab as \n \r \t and other control characters as \xNN. UTF-8 input.
std::string pythonRepr(const std::string &text);

} // namespace ruva
