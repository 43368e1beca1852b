#pragma once
// The rules that read an expression from the tokens left of the cursor: which call a call tip
// is for, which object and partial word a completion is for, and whether an expression is
// simple enough to be evaluated without side effects. All work on the tokens of one line and
// use index ranges into it.

#include "codeeditor/parsers/tokens.h"

#include <QString>

#include <optional>

namespace ruva
{

// The text of a line left of the cursor and its tokens (block states removed).
struct LineTokens {
    QString line;
    codeeditor::TokenList tokens;

    int size() const { return int(tokens.size()); }
    QString text(int i) const { return tokens[size_t(i)].text(line); }
    // The concatenated text of tokens [from, to).
    QString text(int from, int to) const;
    bool isIdentifier(int i) const;
    bool isString(int i) const;
    bool isOpening(int i) const;
    bool isClosing(int i) const;
};

namespace introspection
{

// Whether tokens [from, to) form name(.name)* (the first may be a non-format string).
bool isSimpleExpression(const LineTokens &t, int from, int to);
// The index of the opening bracket that matches the closing one at `indClosing`.
std::optional<int> skipNestedTokensRightToLeft(const LineTokens &t, int indClosing);
// Where the expression that ends at `indRightStart` (inclusive) starts.
std::optional<int> getExpressionTokensRightToLeft(const LineTokens &t, int indRightStart);

struct AutocompleteParts {
    int objectFrom = 0, objectTo = 0; // object tokens [objectFrom, objectTo), may be empty
    std::optional<int> needle;        // index of the needle token
};
std::optional<AutocompleteParts> parseLine_autocomplete(const LineTokens &t);

struct SignatureParts {
    int exprFrom = 0, exprTo = 0; // expression tokens [exprFrom, exprTo)
    int bracket = 0;              // index of the bracket token
};
std::optional<SignatureParts> parseLine_signature(const LineTokens &t,
                                                  const QString &bracket = QStringLiteral("("));

// Whether a string token's text is a format string ("f" among the characters before the
// first occurrence of its closing quote character, in any case).
bool isFormatString(const QString &tokenText);

} // namespace introspection
} // namespace ruva
