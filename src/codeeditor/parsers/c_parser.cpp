/*
 * Splits one line of C source into tokens for highlighting and carries an open string or block
 * comment to the next line as a block state. parseLine first resumes whatever the previous line's
 * state left open. It then repeatedly scans to the next word, double quote, comment opener or
 * character literal, emits the skipped characters as one NonIdentifier token, and handles the
 * construct found. finishString and finishComment append the token and, when the line ends inside
 * it, block state 1 or 2. parseLine stops as soon as such a state has been appended.
 */
#include "codeeditor/parsers/c_parser.h"

namespace codeeditor
{

namespace
{

// Only ASCII letters, digits and the underscore count, so any other character, non-ASCII letters
// included, falls into a NonIdentifier gap.
inline bool isWordChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Length of a character literal (quote, optional backslash, one character, quote) at i, or 0.
int charLiteralAt(const QString &line, int i)
{
    // Example: at the quote of 'a' the closing quote sits at i+2, giving 3. For '\n' the backslash
    // is at i+1 and the closing quote at i+3, giving 4. A lone quote or a run such as 'ab' gives 0
    // and stays in the gap.
    const int n = line.size();
    if (line.at(i) != QLatin1Char('\''))
        return 0;
    if (i + 3 < n && line.at(i + 1) == QLatin1Char('\\') && line.at(i + 3) == QLatin1Char('\''))
        return 4;
    if (i + 2 < n && line.at(i + 2) == QLatin1Char('\''))
        return 3;
    return 0;
}

// Counts the backslashes directly before i without going below `from`, so the opening quote is
// never counted; an odd count means the character at i is escaped.
int backslashesBefore(const QString &line, int i, int from)
{
    int count = 0;
    while (i - 1 - count >= from && line.at(i - 1 - count) == QLatin1Char('\\'))
        ++count;
    return count;
}

// Appends the string token that starts at `start` with its content from `from`.
void finishString(const QString &line, int start, int from, TokenList &out)
{
    int i = from;
    // A quote preceded by an odd number of backslashes is escaped and the search resumes after it.
    // In "a\"b" the middle quote is skipped and the last one closes the string.
    for (;;) {
        i = line.indexOf(QLatin1Char('"'), i);
        if (i < 0 || backslashesBefore(line, i, from) % 2 == 0)
            break;
        ++i;
    }
    if (i >= 0) {
        out.emplace_back(TokenKind::String, start, i + 1);
        return;
    }
    Token tok(TokenKind::String, start, line.size());
    tok.styleChar = u'"';
    // No closing quote, so the string runs to the end of the line. Trailing whitespace is ignored
    // when looking for a final backslash.
    int e = line.size();
    while (e > from && line.at(e - 1).isSpace())
        --e;
    // A last non-space character that is a backslash continues the string onto the next line
    // through block state 1; anything else marks it unterminated.
    if (e > from && line.at(e - 1) == QLatin1Char('\\')) {
        out.push_back(tok);
        out.push_back(Token::blockState(1));
    } else {
        tok.kind = TokenKind::UnterminatedString;
        out.push_back(tok);
    }
}

void finishComment(const QString &line, int start, int from, TokenList &out)
{
    const int i = line.indexOf(QLatin1String("*/"), from);
    if (i >= 0) {
        out.emplace_back(TokenKind::MultilineComment, start, i + 2);
        return;
    }
    out.emplace_back(TokenKind::MultilineComment, start, line.size());
    out.push_back(Token::blockState(2));
}

} // namespace

CParser::CParser()
{
    // Stored with their dots; Parser::filenameExtensions normalizes them when read.
    _filenameExtensions = QStringList{".c", ".h", ".cpp", ".cxx", ".hxx"};
    _keywords = WordSet(QStringList{"int", "const", "char", "void", "short", "long", "case"});
}

std::vector<TokenKind> CParser::usedTokenKinds() const
{
    using K = TokenKind;
    return {K::Comment, K::String, K::UnterminatedString, K::Identifier, K::NonIdentifier,
            K::Keyword, K::Number, K::MultilineComment,   K::Char};
}

void CParser::parseLine(const QString &line, int previousState, TokenList &out)
{
    out.clear();
    const int n = line.size();
    int pos = 0;
    // States 1 and 2 mean the line starts inside a string or block comment, which is finished from
    // column 0 first. Any other state, including -1 for the first block, starts a fresh scan.
    if (previousState == 1 || previousState == 2) {
        if (previousState == 1)
            finishString(line, 0, 0, out);
        else
            finishComment(line, 0, 0, out);
        // If the construct is still open at the end of the line, its block state is the last entry
        // and nothing else on the line needs scanning.
        if (!out.back().isToken())
            return;
        pos = out.back().end;
    }
    while (pos < n) {
        int m = pos, charLen = 0;
        for (; m < n; ++m) {
            const QChar c = line.at(m);
            if (isWordChar(c) || c == QLatin1Char('"'))
                break;
            if (c == QLatin1Char('/') && m + 1 < n &&
                (line.at(m + 1) == QLatin1Char('/') || line.at(m + 1) == QLatin1Char('*')))
                break;
            if ((charLen = charLiteralAt(line, m)) > 0)
                break;
        }
        // Operators, spaces and a stray apostrophe all end up in this one gap token.
        if (m > pos)
            out.emplace_back(TokenKind::NonIdentifier, pos, m);
        if (m >= n)
            return;
        const QChar c = line.at(m);
        if (isWordChar(c)) {
            int e = m + 1;
            while (e < n && isWordChar(line.at(e)))
                ++e;
            const QStringView word = QStringView(line).mid(m, e - m);
            // Keywords are tested before numbers. A word starting with a digit, such as 0x1F or
            // 10u, is one Number, while 1.5 becomes Number, gap, Number.
            const TokenKind kind = _keywords.contains(word) ? TokenKind::Keyword
                                   : word.at(0).isDigit()   ? TokenKind::Number
                                                            : TokenKind::Identifier;
            out.emplace_back(kind, m, e);
            pos = e;
        } else if (c == QLatin1Char('"')) {
            finishString(line, m, m + 1, out);
            if (!out.back().isToken())
                return;
            pos = out.back().end;
        } else if (charLen > 0) {
            Token tok(TokenKind::Char, m, m + charLen);
            tok.styleChar = u'\'';
            out.push_back(tok);
            pos = m + charLen;
        } else if (line.at(m + 1) == QLatin1Char('/')) {
            out.emplace_back(TokenKind::Comment, m, n);
            return;
        } else {
            finishComment(line, m, m + 2, out);
            if (!out.back().isToken())
                return;
            pos = out.back().end;
        }
    }
}

} // namespace codeeditor
