// What Linux tells through its process file system.

#include "util/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ruva
{
namespace platform
{

QString ownExecutablePath()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? self.canonicalFilePath() : QString();
}

long parentProcessId(long pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLong() : 0;
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
} // namespace ruva
