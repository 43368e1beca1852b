#pragma once
// Tooltips that show outside text (file names, variable names and values, code): a tooltip
// takes text that looks like markup as rich text, so such text is escaped and marked up as
// what it is.

#include <QString>

namespace ruva
{

// A tooltip that shows `text` as it is: markup-like parts, line breaks and runs of spaces
// included. Empty for an empty text (no tooltip).
QString plainToolTip(const QString &text);

} // namespace ruva
