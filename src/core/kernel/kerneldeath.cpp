/*
 * Scans broker text line by line for a line that starts with one of the known opening phrases, and
 * keeps that line plus every following line up to the first blank one as the death report. Each
 * match replaces `_report`, so the last report in a text wins. Text with no match leaves an
 * earlier report in place until reset.
 */
#include "core/kernel/kerneldeath.h"

#include <QStringList>

namespace ruva
{

namespace
{

bool isReportStart(const QString &line)
{
    // The broker's own words, and what it says of a kernel on another machine.
    static const char *const starts[] = {
        "The process failed to start", "Kernel process", "The kernel process",
        "Could not reach the host", "ssh could not connect", "There is no Python interpreter",
        "The connection to", "The connection back from", "The host key of", "The login to"};
    for (const char *start : starts)
        if (line.startsWith(QLatin1String(start)))
            return true;
    return false;
}

} // namespace

void KernelDeathWatch::addBrokerText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!isReportStart(line))
            continue;
        QStringList report{line};
        // Only the opening line is trimmed; the lines after it are kept as sent, so the indented
        // process output keeps its indentation.
        for (int k = i + 1; k < lines.size() && !lines[k].trimmed().isEmpty(); ++k)
            report << lines[k];
        _report = report.join(QLatin1Char('\n'));
    }
}

} // namespace ruva
