#include "core/kernel/kerneldeath.h"

#include <QStringList>

namespace ruva
{

void KernelDeathWatch::addBrokerText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QLatin1String("The process failed to start")) &&
            !line.startsWith(QLatin1String("Kernel process")) &&
            !line.startsWith(QLatin1String("The kernel process")))
            continue;
        QStringList report{line};
        for (int k = i + 1; k < lines.size() && !lines[k].trimmed().isEmpty(); ++k)
            report << lines[k];
        _report = report.join(QLatin1Char('\n'));
    }
}

} // namespace ruva
