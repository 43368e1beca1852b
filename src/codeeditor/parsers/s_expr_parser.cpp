/*
 * Splits one line of S-expression or WebAssembly text into tokens. digitRun and isNumber decide
 * what reads as a decimal number, while parseLine walks the line once from left to right, picking
 * out nested block comments, line comments, brackets, strings and words. It ends the result with a
 * block state holding the block-comment depth, which the next line gets back as its previous
 * state. WatParser reuses the same scan and only adds keywords.
 */
#include "codeeditor/parsers/s_expr_parser.h"

namespace codeeditor
{

namespace
{

inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Digits with single underscores between digits, from i; returns the end, or i when none.
int digitRun(QStringView s, int i)
{
    const int start = i;
    // An underscore is taken only between two digits, so "1_000" runs to 5 while "1__0" and "1_"
    // stop at 1.
    while (i < s.size() && isDigit(s.at(i))) {
        ++i;
        if (i + 1 < s.size() && s.at(i) == QLatin1Char('_') && isDigit(s.at(i + 1)))
            ++i;
    }
    return i > start ? i : start;
}

} // namespace

bool SExprParser::isNumber(QStringView word)
{
    int i = 0;
    if (i < word.size() && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-')))
        ++i;
    // Special values are compared after the sign and case-insensitively, so "+nan" and "-Infinity"
    // count.
    const QString rest = word.mid(i).toString().toLower();
    if (rest == QLatin1String("inf") || rest == QLatin1String("infinity") ||
        rest == QLatin1String("nan"))
        return true;
    const int intEnd = digitRun(word, i);
    bool any = intEnd > i;
    i = intEnd;
    // A point needs digits after it, so ".5" passes and "1." fails; the integer part may be empty.
    if (i < word.size() && word.at(i) == QLatin1Char('.')) {
        const int fracEnd = digitRun(word, i + 1);
        if (fracEnd == i + 1)
            return false;
        any = true;
        i = fracEnd;
    }
    // With neither integer nor fraction digits, as in "-" or "e5", the word is not a number.
    if (!any)
        return false;
    // The exponent needs digits after its optional sign, and the whole word must be used:
    // "-1_0.5e+3" is a number, but "1e" and "12ab" are not.
    if (i < word.size() && (word.at(i) == QLatin1Char('e') || word.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < word.size() && (word.at(i) == QLatin1Char('+') || word.at(i) == QLatin1Char('-')))
            ++i;
        const int expEnd = digitRun(word, i);
        if (expEnd == i)
            return false;
        i = expEnd;
    }
    return i == word.size();
}

SExprParser::SExprParser()
{
    _filenameExtensions = QStringList{".lisp", ".ss", ".sls", ".scm"};
}

WatParser::WatParser()
{
    _filenameExtensions = QStringList{".wat", ".wast"};
    _keywords = WordSet(QStringList{"module", "type", "import", "func", "table", "memory", "global",
                                    "export", "start", "element", "data"});
}

std::vector<TokenKind> SExprParser::usedTokenKinds() const
{
    using K = TokenKind;
    return {K::Comment, K::String, K::UnterminatedString, K::Identifier, K::ClassName,
            K::Keyword, K::Number, K::OpenParen,          K::CloseParen};
}

void SExprParser::parseLine(const QString &line, int depth, TokenList &out)
{
    out.clear();
    const int n = line.size();
    if (depth < 0)
        depth = 0;
    int commentStart = 0; // open when depth > 0
    int i = 0;
    while (i < n) {
        while (i < n && isBlank(line.at(i)))
            ++i;
        if (i >= n)
            break;
        const QChar c = line.at(i);
        const QChar next = i + 1 < n ? line.at(i + 1) : QChar();
        // Advancing one character lets the ';' of "(;" also start ";)", so "(;)" opens and closes
        // a comment.
        if (c == QLatin1Char('(') && next == QLatin1Char(';')) {
            if (depth == 0)
                commentStart = i;
            ++depth;
            i += 1;
        } else if (c == QLatin1Char(';') && next == QLatin1Char(')')) {
            // Only the outermost close emits the Comment, from where the outermost open began (0
            // when it came from an earlier line) to just past ";)".
            if (depth == 1)
                out.emplace_back(TokenKind::Comment, commentStart, i + 2);
            if (depth > 0) {
                --depth;
                i += 2;
            } else {
                // Outside any comment, a lone ";)" drops the ';' and the ')' is read next as a
                // close bracket.
                i += 1;
            }
        } else if (depth > 0) {
            i += 1;
        } else if (c == QLatin1Char(';') && next == QLatin1Char(';')) {
            out.emplace_back(TokenKind::Comment, i, n);
            i = n;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            Token tok(c == QLatin1Char('(') ? TokenKind::OpenParen : TokenKind::CloseParen, i,
                      i + 1);
            tok.styleChar = c.unicode();
            out.push_back(tok);
            i += 1;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && line.at(j) != QLatin1Char('"'))
                j += line.at(j) == QLatin1Char('\\') ? 2 : 1;
            if (j < n) {
                out.emplace_back(TokenKind::String, i, j + 1);
                i = j + 1;
            } else {
                out.emplace_back(TokenKind::UnterminatedString, i, n);
                i = n;
            }
        } else {
            int j = i;
            while (j < n && !isBlank(line.at(j)) && line.at(j) != QLatin1Char(')'))
                ++j;
            const QStringView word = QStringView(line).mid(i, j - i);
            TokenKind kind = TokenKind::Identifier;
            // Order matters: '$' names and numbers win over keywords, and keywords win over the
            // head-word rule, so in WAT "(module" is a ClassName, "(foo" a Keyword and "$f" a
            // Number.
            if (word.startsWith(QLatin1Char('$')) || isNumber(word))
                kind = TokenKind::Number;
            else if (_keywords.contains(word))
                kind = TokenKind::ClassName;
            else if (i > 0 && line.at(i - 1) == QLatin1Char('('))
                kind = TokenKind::Keyword;
            out.emplace_back(kind, i, j);
            i = j;
        }
    }
    // A comment still open covers the rest of the line, and the depth in the block state reopens
    // it on the next line.
    if (depth > 0)
        out.emplace_back(TokenKind::Comment, commentStart, n);
    out.push_back(Token::blockState(depth));
}

} // namespace codeeditor
