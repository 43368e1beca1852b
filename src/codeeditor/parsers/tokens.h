#pragma once
// Tokens: the runs of characters that a parser finds on one line, and the block states that
// carry what spans lines. Token kinds form a hierarchy (a to-do comment is a comment); test
// membership with isA(). Tokens are small values (12 bytes) so that a block's parse result is
// one flat array; the line they refer to is the text of the block they belong to.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace codeeditor
{

class StyleElementDescription;

enum class TokenKind : std::uint8_t {
    BlockState, // not a token: carries the state for the next line
    Token,
    Comment,
    TodoComment,
    CellComment,
    MultilineComment,
    String,
    UnterminatedString,
    MultilineString,
    Text,
    Identifier,
    Keyword,
    Builtins,
    Instance,
    Number,
    FunctionName,
    ClassName,
    NonIdentifier,
    Parenthesis,
    OpenParen,
    CloseParen,
    Illegal,
    Char,
    Count
};

// Whether `kind` is `base` or one of its sub-kinds.
bool isA(TokenKind kind, TokenKind base);
// The class name of a kind, e.g. "TodoCommentToken" ("BlockState" for block states).
const char *tokenClassName(TokenKind kind);
// The style element name, e.g. "Syntax.todocomment"; empty for the root kind.
QString tokenElementName(TokenKind kind);
// The description text of a kind's element (without the "syntax: " prefix).
QString tokenDescriptionText(TokenKind kind);
// The merged default format text from Token down to the kind.
QString tokenDefaultFormatText(TokenKind kind);
// (name, "syntax: " + description, default format) of the kind's element.
StyleElementDescription tokenStyleElementDescription(TokenKind kind);

// One token or one block state of a parse result.
struct Token {
    TokenKind kind = TokenKind::Token;
    // For string tokens: whether the delimiter is three quotes.
    bool tripleQuoted = false;
    // For string tokens: the quote character of the opening delimiter; for parenthesis tokens
    // the bracket; for illegal tokens the character; otherwise 0.
    char16_t styleChar = 0;
    int start = 0;
    int end = 0; // for a block state: its value

    Token() = default;
    Token(TokenKind k, int s, int e) : kind(k), start(s), end(e) {}
    static Token blockState(int state) { return Token(TokenKind::BlockState, 0, state); }

    bool isToken() const { return kind != TokenKind::BlockState; }
    int state() const { return end; }
    int length() const { return end - start; }
    bool isEmpty() const { return end <= start; }
    bool isA(TokenKind base) const { return codeeditor::isA(kind, base); }
    QString text(const QString &line) const { return line.mid(start, end - start); }
    QString name() const { return tokenElementName(kind); }
    // The `_style` of the token: the opening delimiter, the bracket or the character.
    QString style() const;
    bool operator==(const Token &o) const
    {
        return kind == o.kind && start == o.start && end == o.end && styleChar == o.styleChar &&
               tripleQuoted == o.tripleQuoted;
    }
};

using TokenList = std::vector<Token>;

// The block state of a parse result: the last block state item, 0 without any.
int resultState(const TokenList &items);

} // namespace codeeditor
