#pragma once
// The program's log. Every message the program writes about itself goes through these two
// calls: a line on the standard output, or for errors on the standard error. The console
// capture (core/ruvalogging.h) copies both streams into the log history, the file named by
// RUVA_LOG, the logger tool and the status bar. The layers below this one, which cannot
// reach it, each write through one function of their own to the same streams:
// tavik::print_line, codeeditor::printLine and kel's message sink.

#include <QString>

namespace ruva
{

void logLine(const QString &line);
void logError(const QString &line);

} // namespace ruva
