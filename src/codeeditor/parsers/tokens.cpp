/*
 * Holds the fixed table of token kinds (parent kind, class name, owning language, description and
 * default format) and derives from it the kind hierarchy, the style element names and the merged
 * default formats. An ancestor bit mask per kind is built once at static initialisation, so isA is
 * a single shift. The naming and format functions read the same table, and
 * tokenStyleElementDescription combines them into one style element. resultState reads back the
 * block state that a parser appended to its tokens.
 */
#include "codeeditor/parsers/tokens.h"

#include "codeeditor/style.h"

namespace codeeditor
{

namespace
{

struct KindInfo {
    TokenKind parent;
    const char *className;
    const char *language; // for kinds that a language's parser defines itself
    const char *description;
    // Format text merged over the parents' formats by tokenDefaultFormatText; an empty text adds
    // no part.
    const char *formatText;
};

using K = TokenKind;

// Indexed by TokenKind; the root's parent is itself.
const KindInfo kInfo[] = {
    {K::BlockState, "BlockState", nullptr, "", ""},
    {K::Token, "Token", nullptr, "", "fore:#000, bold:no, underline:no, italic:no"},
    {K::Token, "CommentToken", nullptr, "Characters representing a comment in the code.",
     "fore:#007F00"},
    {K::Comment, "TodoCommentToken", nullptr, "Characters representing a comment in the code.",
     "fore:#E00,italic"},
    {K::Comment, "CellCommentToken", "Python",
     "Characters representing a cell separator comment: \"##\".", "bold:yes, underline:yes"},
    {K::Comment, "MultilineCommentToken", "C", "Characters representing a multi-line comment.",
     "fore:#007F00"},
    {K::Token, "StringToken", nullptr, "Characters representing a textual string in the code.",
     "fore:#7F007F"},
    {K::String, "UnterminatedStringToken", nullptr,
     "Characters belonging to an unterminated string.", "underline:dotted"},
    {K::String, "MultilineStringToken", "Python", "Characters representing a multi-line string.",
     "fore:#7F0000"},
    {K::Token, "TextToken", nullptr, "Anything that is not a string or comment.", "fore:#000"},
    {K::Text, "IdentifierToken", nullptr, "Characters representing normal text (i.e. words).", ""},
    {K::Identifier, "KeywordToken", nullptr,
     "A keyword is a word with a special meaning to the language.", "fore:#00007F, bold:yes"},
    {K::Identifier, "BuiltinsToken", nullptr, "Characters representing a builtins in the code.",
     ""},
    {K::Identifier, "InstanceToken", nullptr, "Characters representing a instance in the code.",
     ""},
    {K::Identifier, "NumberToken", nullptr, "Characters represening a number.", "fore:#007F7F"},
    {K::Identifier, "FunctionNameToken", nullptr, "Characters represening the name of a function.",
     "fore:#007F7F, bold:yes"},
    {K::Identifier, "ClassNameToken", nullptr, "Characters represening the name of a class.",
     "fore:#0000FF, bold:yes"},
    {K::Text, "NonIdentifierToken", nullptr, "Not a word (operators, whitespace, etc.).", ""},
    {K::Text, "ParenthesisToken", nullptr, "Parenthesis (and square and curly brackets).", ""},
    {K::Parenthesis, "OpenParenToken", nullptr,
     "Opening parenthesis (and square and curly brackets).", ""},
    {K::Parenthesis, "CloseParenToken", nullptr,
     "Closing parenthesis (and square and curly brackets).", ""},
    {K::Token, "IllegalToken", nullptr, "Illegal tokens, eg. NBSP  .", "back:#ffd7c7"},
    {K::Token, "CharToken", "C", "Single-quoted char", "fore:#7F007F"},
};
// The assert checks only the number of rows; each row must still sit at the position of its enum
// value, since info() indexes by that value.
static_assert(sizeof(kInfo) / sizeof(kInfo[0]) == size_t(TokenKind::Count), "kind table");

const KindInfo &info(TokenKind k)
{
    return kInfo[size_t(k)];
}

// Bit i of kAncestors[k] is set when k is kind i or one of its sub-kinds.
struct Ancestors {
    std::uint32_t mask[size_t(TokenKind::Count)];
    Ancestors()
    {
        for (size_t k = 0; k < size_t(TokenKind::Count); ++k) {
            std::uint32_t m = 1u << k;
            TokenKind p = TokenKind(k);
            while (info(p).parent != p) {
                p = info(p).parent;
                m |= 1u << size_t(p);
            }
            mask[k] = m;
        }
    }
};
const Ancestors kAncestors;

} // namespace

bool isA(TokenKind kind, TokenKind base)
{
    return (kAncestors.mask[size_t(kind)] >> size_t(base)) & 1u;
}

const char *tokenClassName(TokenKind kind)
{
    return info(kind).className;
}

QString tokenElementName(TokenKind kind)
{
    if (kind == TokenKind::Token || kind == TokenKind::BlockState)
        return QString();
    const KindInfo &i = info(kind);
    QString name = QString::fromLatin1(i.className);
    name.chop(5); // "Token"
    QString out = QStringLiteral("Syntax.");
    if (i.language)
        out += QString::fromLatin1(i.language) + QLatin1Char('.');
    return out + name.toLower();
}

QString tokenDescriptionText(TokenKind kind)
{
    return QString::fromUtf8(info(kind).description);
}

QString tokenDefaultFormatText(TokenKind kind)
{
    // Merge from the root down to the kind itself.
    std::vector<TokenKind> chain;
    for (TokenKind k = kind;; k = info(k).parent) {
        chain.push_back(k);
        if (info(k).parent == k)
            break;
    }
    StyleFormat format;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        format.update(QString::fromLatin1(info(*it).formatText));
    return format.toString();
}

StyleElementDescription tokenStyleElementDescription(TokenKind kind)
{
    return StyleElementDescription(tokenElementName(kind),
                                   QStringLiteral("syntax: ") + tokenDescriptionText(kind),
                                   tokenDefaultFormatText(kind));
}

QString Token::style() const
{
    if (!styleChar)
        return QString();
    // A triple-quoted string opened with '"' gives three quote characters; a token without a style
    // character gives an empty string.
    return QString(tripleQuoted ? 3 : 1, QChar(styleChar));
}

int resultState(const TokenList &items)
{
    // The last block state wins, since parsers append it after their tokens; a list without one
    // yields 0.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!it->isToken())
            return it->state();
    return 0;
}

} // namespace codeeditor
