#pragma once
// Parsers for S-expressions ("sexpr") and the WebAssembly text format ("wat"): nested block
// comments "(; ;)", line comments ";;", strings, numbers and the head word of each list. The
// block state is the nesting depth of block comments.

#include "codeeditor/parsers/parser.h"

namespace codeeditor
{

class SExprParser : public Parser
{
public:
    SExprParser();
    QString name() const override { return QStringLiteral("sexpr"); }
    using Parser::parseLine;
    void parseLine(const QString &line, int depth, TokenList &out) override;
    std::vector<TokenKind> usedTokenKinds() const override;

    // A decimal number (sign, digits with single underscores, fraction, exponent), or
    // inf/infinity/nan in any case with an optional sign.
    static bool isNumber(QStringView word);
};

class WatParser : public SExprParser
{
public:
    WatParser();
    QString name() const override { return QStringLiteral("wat"); }
};

} // namespace codeeditor
