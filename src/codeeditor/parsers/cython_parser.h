#pragma once
// The Cython parser: the Python scanner with the Cython words as keywords and an identifier
// rule that looks past a type: in "cdef int area(x):" both "int" and "area" still follow the
// "cdef", so "area" is a function name.

#include "codeeditor/parsers/python_parser.h"

namespace codeeditor
{

class CythonParser : public PythonParser
{
public:
    CythonParser();
    QString name() const override { return QStringLiteral("cython"); }

protected:
    int _identifierWord(IdentifierState &s, QStringView word) const override;
    int _identifierReset(IdentifierState &s) const override;
};

} // namespace codeeditor
