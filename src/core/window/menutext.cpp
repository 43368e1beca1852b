/*
 * Turns menu texts into action-key components and unwraps message-box text; both are plain string
 * transforms that keep no state.
 */
#include "core/window/menutext.h"

#include <QRegularExpression>

namespace ruva
{

QString menuNameComponent(const QString &text)
{
    // The match is greedy and dot matches newlines, so everything from the first "(" to the last
    // ")" goes: "Go (fast) now (x)" becomes "Go " and then "go_".
    static const QRegularExpression parenthesised(QStringLiteral("\\(.*\\)"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    QString s = text;
    s.remove(parenthesised);
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (!s.isEmpty() && ((s.at(0) >= QLatin1Char('0') && s.at(0) <= QLatin1Char('9')) ||
                         s.at(0) == QLatin1Char('_')))
        s.prepend(QLatin1Char('_'));
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            out.append(c);
    }
    return out.toLower();
}

QString unwrapText(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char('\n'));
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    s = s.mid(i);
    // Each pass halves a run of spaces (n becomes n/2 rounded up), so ten passes reduce runs of up
    // to 1024 spaces to one.
    for (int pass = 0; pass < 10; ++pass)
        s.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Newlines were removed above, so only carriage returns become line breaks, and the space that
    // follows each one is dropped.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QStringLiteral("\n "), QStringLiteral("\n"));
    return s;
}

} // namespace ruva
