/*
 * Reads expressions backwards from the end of a line's tokens. skipNestedTokensRightToLeft jumps
 * over a bracketed group, and getExpressionTokensRightToLeft uses it to find where an expression
 * starts. parseLine_autocomplete and parseLine_signature build on both to turn the line's last
 * tokens into index ranges. Any token sequence these rules do not accept gives nullopt.
 */
#include "core/editor/introspectionrules.h"

#include <vector>

namespace ruva
{

using codeeditor::TokenKind;

QString LineTokens::text(int from, int to) const
{
    if (from >= to)
        return QString();
    // Spans the line from the first token's start to the last token's end, so any characters
    // between the tokens are kept.
    const int start = tokens[size_t(from)].start;
    return line.mid(start, tokens[size_t(to - 1)].end - start);
}

bool LineTokens::isIdentifier(int i) const
{
    return tokens[size_t(i)].isA(TokenKind::Identifier);
}

bool LineTokens::isString(int i) const
{
    return tokens[size_t(i)].isA(TokenKind::String);
}

bool LineTokens::isOpening(int i) const
{
    const QString s = text(i);
    return tokens[size_t(i)].isA(TokenKind::Parenthesis) &&
           (s == QLatin1String("(") || s == QLatin1String("[") || s == QLatin1String("{"));
}

bool LineTokens::isClosing(int i) const
{
    const QString s = text(i);
    return tokens[size_t(i)].isA(TokenKind::Parenthesis) &&
           (s == QLatin1String(")") || s == QLatin1String("]") || s == QLatin1String("}"));
}

namespace introspection
{

namespace
{
QChar openingOf(const QString &closing)
{
    if (closing == QLatin1String(")"))
        return QLatin1Char('(');
    if (closing == QLatin1String("]"))
        return QLatin1Char('[');
    return QLatin1Char('{');
}

bool isDot(const LineTokens &t, int i)
{
    return t.text(i) == QLatin1String(".");
}
} // namespace

bool isFormatString(const QString &tokenText)
{
    if (tokenText.isEmpty())
        return false;
    // The last character is the closing quote, and everything before its first occurrence is the
    // prefix. rf"x" has the prefix rf and is a format string; "f" has an empty prefix and is not.
    const int first = tokenText.indexOf(tokenText.back());
    return tokenText.left(first).toLower().contains(QLatin1Char('f'));
}

bool isSimpleExpression(const LineTokens &t, int from, int to)
{
    const int n = to - from;
    if (n <= 0)
        return true;
    // Accepted shapes have an odd count: a.b.c is five tokens alternating name, dot, name, dot,
    // name.
    if (n % 2 == 0)
        return false;
    for (int k = 0; k < n; ++k) {
        const int i = from + k;
        if (k % 2 == 1) {
            if (!isDot(t, i))
                return false;
        } else if (!t.isIdentifier(i)) {
            const bool leadingString = k == 0 && t.isString(i) && !isFormatString(t.text(i));
            if (!leadingString)
                return false;
        }
    }
    return true;
}

std::optional<int> skipNestedTokensRightToLeft(const LineTokens &t, int indClosing)
{
    std::vector<QChar> stack;
    for (int i = indClosing; i >= 0; --i) {
        if (t.isClosing(i)) {
            stack.push_back(openingOf(t.text(i)));
        } else if (t.isOpening(i)) {
            // A bracket that does not match the innermost open one, or an opening bracket with
            // nothing open, makes the line unreadable.
            if (stack.empty() || stack.back() != t.text(i).at(0))
                return std::nullopt;
            stack.pop_back();
            // Returns as soon as the group started at indClosing is closed. For f(a[1]), the [
            // pops its ] and the ( empties the stack.
            if (stack.empty())
                return i;
        }
    }
    return std::nullopt;
}

std::optional<int> getExpressionTokensRightToLeft(const LineTokens &t, int indRightStart)
{
    enum class Part { None, Identifier, String, Dot, Group };
    Part right = Part::None; // the collected part right of the current position
    std::optional<int> braceOpen;
    int start = 0;
    int i = indRightStart;
    while (i >= 0) {
        if (t.isClosing(i)) {
            const std::optional<int> open = skipNestedTokensRightToLeft(t, i);
            if (!open)
                return std::nullopt;
            // Only one brace group may occur, and the check after the loop requires it to start
            // the expression, as in {1: 2}.get.
            if (t.text(i) == QLatin1String("}")) {
                if (braceOpen)
                    return std::nullopt;
                braceOpen = *open;
            }
            right = Part::Group;
            i = *open - 1;
        } else if (isDot(t, i)) {
            if (right == Part::None || i + 1 >= t.size() || !t.isIdentifier(i + 1))
                return std::nullopt;
            right = Part::Dot;
            --i;
        } else if (t.isIdentifier(i)) {
            // A name directly left of another name or of a string, as in a b, is rejected;
            // adjacent strings pass.
            if (right == Part::Identifier || right == Part::String)
                return std::nullopt;
            right = Part::Identifier;
            --i;
        } else if (t.isString(i)) {
            if (right == Part::Identifier)
                return std::nullopt;
            right = Part::String;
            --i;
        } else {
            // Any other token, such as = or a comma, ends the expression; reaching the line's
            // start leaves start at 0.
            start = i + 1;
            break;
        }
    }
    if (right == Part::None || start > indRightStart)
        return std::nullopt;
    if (braceOpen && *braceOpen != start)
        return std::nullopt;
    if (isDot(t, start))
        return std::nullopt;
    return start;
}

std::optional<AutocompleteParts> parseLine_autocomplete(const LineTokens &t)
{
    const int n = t.size();
    if (n == 0)
        return std::nullopt;
    AutocompleteParts parts;
    int objectEnd; // inclusive
    if (isDot(t, n - 1)) {
        if (n == 1)
            return std::nullopt;
        objectEnd = n - 2;
    } else {
        if (!t.isIdentifier(n - 1))
            return std::nullopt;
        parts.needle = n - 1;
        // A word with no dot before it is a bare word, so the object range is empty and sits at
        // the needle.
        if (n == 1 || !isDot(t, n - 2)) {
            parts.objectFrom = parts.objectTo = n - 1;
            return parts;
        }
        // For os.pa, the needle is pa at index 2 and the object ends at index 0, left of the dot.
        objectEnd = n - 3;
    }
    if (objectEnd < 0)
        return std::nullopt;
    const std::optional<int> start = getExpressionTokensRightToLeft(t, objectEnd);
    if (!start)
        return std::nullopt;
    parts.objectFrom = *start;
    parts.objectTo = objectEnd + 1;
    return parts;
}

std::optional<SignatureParts> parseLine_signature(const LineTokens &t, const QString &bracket)
{
    // Walks left skipping closed groups, so the first matching bracket met is one the cursor is
    // still inside. In f(a, g(b), the g(b) group is skipped and the ( after f is found.
    int i = t.size() - 1;
    while (i >= 0) {
        if (t.isClosing(i)) {
            const std::optional<int> open = skipNestedTokensRightToLeft(t, i);
            if (!open)
                return std::nullopt;
            i = *open - 1;
            continue;
        }
        if (t.text(i) == bracket && i > 0) {
            if (const std::optional<int> start = getExpressionTokensRightToLeft(t, i - 1))
                return SignatureParts{*start, i, i};
        }
        --i;
    }
    return std::nullopt;
}

} // namespace introspection
} // namespace ruva
