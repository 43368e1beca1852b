/*
 * Sets up Cython highlighting on top of PythonParser. Its keywords are the union of both Python
 * versions plus the Cython words, and its identifier hooks let def, cdef and cpdef mark the next
 * two words and class the next one.
 */
#include "codeeditor/parsers/cython_parser.h"

namespace codeeditor
{

CythonParser::CythonParser()
{
    _filenameExtensions = QStringList{".pyi", ".pyx", ".pxd"};
    _shebangKeywords = QStringList{"python"};
    QStringList kw = python2Keywords();
    for (const QString &w : python3Keywords())
        if (!kw.contains(w))
            kw << w;
    kw << QStringList{"cdef", "cpdef", "ctypedef", "cimport", "float", "double", "int", "long"};
    _keywords = WordSet(kw);
}

// The state has a value and a budget of words that may still read it.
int CythonParser::_identifierWord(IdentifierState &s, QStringView word) const
{
    if (word == QLatin1String("def") || word == QLatin1String("cdef") ||
        word == QLatin1String("cpdef")) {
        s.value = 3;
        s.budget = 2;
        return 3;
    }
    if (word == QLatin1String("class")) {
        s.value = 4;
        s.budget = 1;
        return 4;
    }
    // Example: in "cdef int area(x):", cdef sets value 3 with budget 2. "int" and "area" each
    // spend one and read 3, and x then reads 0.
    if (s.budget > 0) {
        --s.budget;
        return s.value;
    }
    return 0;
}

int CythonParser::_identifierReset(IdentifierState &s) const
{
    // Only a chain with budget left survives a line continuation as block state.
    const int value = s.budget > 0 ? s.value : 0;
    s = IdentifierState();
    return value;
}

} // namespace codeeditor
