#pragma once
// A small C parser: comments, strings, character literals, numbers and a few type keywords.
// Block states: 0 nothing open, 1 inside a string continued by a backslash, 2 inside a block
// comment.

#include "codeeditor/parsers/parser.h"

namespace codeeditor
{

class CParser : public Parser
{
public:
    CParser();
    QString name() const override { return QStringLiteral("c"); }
    using Parser::parseLine;
    void parseLine(const QString &line, int previousState, TokenList &out) override;
    std::vector<TokenKind> usedTokenKinds() const override;
};

} // namespace codeeditor
