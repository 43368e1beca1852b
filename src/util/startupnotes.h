#pragma once
// Problems met while the program starts, before there is a window to show them in (a
// configuration file set aside, a theme or history file that cannot be read). Each is logged
// when it is noted; the launcher shows them together once the main window is up.

#include <QString>
#include <QStringList>

namespace ruva
{

// Logs `text` as an error and keeps it for the start-up notice.
void noteStartupProblem(const QString &text);
// The problems noted so far, in order; the list is empty afterwards.
QStringList takeStartupProblems();

} // namespace ruva
