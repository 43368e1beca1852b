/*
 * Escapes text as HTML inside a paragraph that keeps spaces and line breaks.
 */
#include "util/tooltiptext.h"

namespace ruva
{

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace ruva
