// Processes and files on Linux and macOS.

#include "util/platform.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruva
{
namespace platform
{

std::optional<FileTime> fileModificationTime(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
#ifdef __APPLE__
    // macOS names the modification time st_mtimespec; other systems name it st_mtim.
    return FileTime{static_cast<int64_t>(st.st_mtimespec.tv_sec),
                    static_cast<int32_t>(st.st_mtimespec.tv_nsec)};
#else
    return FileTime{static_cast<int64_t>(st.st_mtim.tv_sec),
                    static_cast<int32_t>(st.st_mtim.tv_nsec)};
#endif
}

bool makePipe(int fds[2], QString *error)
{
#ifdef __APPLE__
    // macOS has no pipe2, so close-on-exec is set on each end after the pipe is made.
    if (::pipe(fds) == 0) {
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        return true;
    }
#else
    if (::pipe2(fds, O_CLOEXEC) == 0)
        return true;
#endif
    // errno is read straight after the failed call, before anything can change it.
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void closeDescriptor(int fd) { ::close(fd); }

bool sendSignal(long pid, ProcessSignal signal)
{
    // Pause is sent as SIGFPE and Interrupt as SIGINT; true only when kill succeeds.
    return ::kill(static_cast<pid_t>(pid), signal == ProcessSignal::Pause ? SIGFPE : SIGINT) == 0;
}

// SIGKILL cannot be caught or ignored, so the process ends without running any handler.
void killProcess(long pid) { ::kill(static_cast<pid_t>(pid), SIGKILL); }

void resetDllSearchFolder() {}

} // namespace platform
} // namespace ruva
