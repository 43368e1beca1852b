// What macOS tells of processes and of the running executable.

#include "util/platform.h"

#include <QFileInfo>

#include <libproc.h>
#include <mach-o/dyld.h>
#include <sys/proc_info.h>

#include <vector>

namespace ruva
{
namespace platform
{

QString ownExecutablePath()
{
    uint32_t size = 0;
    // The first call, with no buffer, fails and stores the needed size in `size`.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> path(size + 1);
    if (_NSGetExecutablePath(path.data(), &size) != 0)
        return QString();
    // Links are resolved; canonicalFilePath gives an empty string if the file no longer exists.
    return QFileInfo(QString::fromUtf8(path.data())).canonicalFilePath();
}

long parentProcessId(long pid)
{
    proc_bsdinfo info{};
    // Anything but a fully filled structure, such as no process with that pid, gives 0.
    if (::proc_pidinfo(static_cast<int>(pid), PROC_PIDTBSDINFO, 0, &info, sizeof info) !=
        static_cast<int>(sizeof info))
        return 0;
    return static_cast<long>(info.pbi_ppid);
}

void releaseFreeMemory() {}

} // namespace platform
} // namespace ruva
