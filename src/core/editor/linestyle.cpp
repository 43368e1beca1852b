/*
 * Guesses a text's line-ending sequence and indentation by counting what its first 32768
 * characters use, and converts between line-ending names and sequences. Indentation is decided by
 * vote: each line ending in a colon, once comments are removed, votes for the indentation step of
 * the next non-blank line, and the most-voted width wins. The same pass counts lines with trailing
 * white space. isLineBoundary decides what ends a line, and isTrailingBlank excludes those
 * characters from the blanks.
 */
#include "core/editor/linestyle.h"

#include <QStringList>

namespace ruva
{

QString determineLineEnding(const QString &fullText)
{
    const QStringRef text = fullText.leftRef(32768);
    int crlf = 0, cr = 0, lf = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // A CR followed by LF counts as one CRLF and the LF is skipped: a\r\nb\r\nc\n gives
            // crlf 2 and lf 1, and returns CRLF.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (c == QLatin1Char('\n')) {
            ++lf;
        }
    }
    // Each sequence must beat both others; any tie falls through to LF.
    if (crlf > cr && crlf > lf)
        return QStringLiteral("\r\n");
    if (cr > crlf && cr > lf)
        return QStringLiteral("\r");
    return QStringLiteral("\n");
}

namespace
{

// Line breaks as a Python programmer splits lines: every Unicode line boundary.
bool isLineBoundary(QChar c)
{
    switch (c.unicode()) {
    case '\n': case '\r': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E: case 0x85:
    case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!isLineBoundary(c))
            continue;
        lines.append(text.mid(start, i - start));
        // CRLF is one break. Text after the last break is a line, but a final break adds no empty
        // line: a\nb\n gives a and b.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

int leadingWhite(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

QString rstripped(const QString &s)
{
    int end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

} // namespace

std::pair<int, int> determineIndentationAndTrailingWS(const QString &text)
{
    QStringList lines = splitLines(text.left(32768));
    // The empty first entry casts no vote but shifts every real line's index up by one.
    lines.prepend(QString());
    // Counters in creation order: the tab counter first, then space widths as first voted.
    std::vector<std::pair<int, int>> counters{{-1, 0}};
    auto counter = [&counters](int width) -> int & {
        for (auto &c : counters)
            if (c.first == width)
                return c.second;
        counters.emplace_back(width, 1); // a new width starts at one, so its first vote counts 2
        return counters.back().second;
    };
    int trailing = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (rstripped(line).size() < line.size())
            ++trailing;
        const int indent = leadingWhite(line);
        QString code = line.trimmed();
        if (code.startsWith(QLatin1Char('#')))
            continue;
        const int hash = code.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            code = rstripped(code.left(hash));
        if (code.isEmpty())
            continue;
        // A colon line votes only when two more entries follow it, and a single blank line after
        // it is stepped over. A tab-led next line votes for tabs; otherwise the positive indent
        // difference votes, so def f(): followed by a four-space x adds to width 4.
        if (code.endsWith(QLatin1Char(':')) && i + 2 < lines.size()) {
            QString next = lines[i + 1];
            if (next.trimmed().isEmpty())
                next = lines[i + 2];
            if (!next.trimmed().isEmpty()) {
                if (next.startsWith(QLatin1Char('\t'))) {
                    counter(-1) += 1;
                } else {
                    const int d = leadingWhite(next) - indent;
                    if (d > 0)
                        counter(d) += 1;
                }
            }
        }
    }
    // The comparison is strictly greater, so ties go to the counter created first, tabs before any
    // width. With no votes, the tab counter holds 0 and the result stays 0.
    int winner = 0, best = 0;
    for (const auto &c : counters) {
        if (c.second > best) {
            best = c.second;
            winner = c.first;
        }
    }
    return {winner, trailing};
}

int determineIndentation(const QString &text)
{
    return determineIndentationAndTrailingWS(text).first;
}

QString lineEndingName(const QString &sequence)
{
    if (sequence == QLatin1String("\n"))
        return QStringLiteral("LF");
    if (sequence == QLatin1String("\r"))
        return QStringLiteral("CR");
    if (sequence == QLatin1String("\r\n"))
        return QStringLiteral("CRLF");
    return QString();
}

QString lineEndingSequence(const QString &nameOrSequence)
{
    const QString &v = nameOrSequence;
    if (v == QLatin1String("LF") || v == QLatin1String("\n"))
        return QStringLiteral("\n");
    if (v == QLatin1String("CR") || v == QLatin1String("\r"))
        return QStringLiteral("\r");
    if (v == QLatin1String("CRLF") || v == QLatin1String("\r\n"))
        return QStringLiteral("\r\n");
    return QString();
}

bool isTrailingBlank(QChar c)
{
    return c.isSpace() && !isLineBoundary(c);
}

} // namespace ruva
