#pragma once
// The Python parsers: one scanner for "python" (Python 2 or 3), "python2", "python3" and, in
// cython_parser.h, "cython". Line based and without look-ahead: what spans lines (multi-line
// strings, strings continued with a backslash, a def or class name on a continuation line)
// travels in the block state:
//   0 nothing open, 1 inside ''', 2 inside """, 3 continuation after def, 4 continuation after
//   class, 5 inside a ' string continued by a backslash, 6 the same for ".

#include "codeeditor/parsers/parser.h"

namespace codeeditor
{

class PythonParser : public Parser
{
public:
    PythonParser();
    QString name() const override { return QStringLiteral("python"); }
    QString disambiguate(const QString &) const override { return QStringLiteral("python3"); }
    using Parser::parseLine;
    void parseLine(const QString &line, int previousState, TokenList &out) override;
    std::vector<TokenKind> usedTokenKinds() const override;

    QStringList builtins() const { return _builtins.words(); }
    QStringList instanceNames() const { return _instance.words(); }

    // The string literal prefixes (compared case-insensitively).
    static const QStringList &stringPrefixes();

    static QStringList python3Keywords();
    static QStringList python2Keywords();
    static QStringList python3Builtins();
    static QStringList python2Builtins();

protected:
    // Scratch state of one parse: whether the next word names a function (3) or a class (4).
    struct IdentifierState {
        int value = 0;
        int budget = 0; // used by the Cython rule only
    };
    // A word was found: update the state and return the value that the word reads.
    virtual int _identifierWord(IdentifierState &s, QStringView word) const;
    // Reset the state, returning the value it had.
    virtual int _identifierReset(IdentifierState &s) const;

    WordSet _builtins;
    WordSet _instance;

private:
    void _finishString(const QString &line, int contentStart, Token tok, TokenList &out) const;
    static void _softKeywords(const QString &line, TokenList &out);
};

class Python2Parser : public PythonParser
{
public:
    Python2Parser();
    QString name() const override { return QStringLiteral("python2"); }
};

class Python3Parser : public PythonParser
{
public:
    Python3Parser();
    QString name() const override { return QStringLiteral("python3"); }
};

} // namespace codeeditor
