// Processes and files on Windows.

#include "util/platform.h"

#include <QFileInfo>

#include <windows.h>

#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ruva
{
namespace platform
{

QString ownExecutablePath()
{
    // Starts at MAX_PATH characters and doubles until the path fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return QString();
        // When the buffer is too small the call returns its full size with the path cut short, so
        // only a count below the size means the whole path was read.
        if (n < path.size())
            return QFileInfo(QString::fromWCharArray(path.data(), static_cast<int>(n)))
                .canonicalFilePath();
        path.resize(path.size() * 2);
    }
}

std::optional<FileTime> fileModificationTime(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t *>(path.utf16()),
                                GetFileExInfoStandard, &data))
        return std::nullopt;
    // Units of 100 ns since 1601-01-01.
    const uint64_t ticks = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
    // Subtracts the offset between the two epochs, in the same 100 ns ticks.
    const int64_t since1970 = static_cast<int64_t>(ticks) - 116444736000000000LL;
    int64_t seconds = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    // The % operator truncates toward zero, so times before 1970 give a negative remainder:
    // -15000000 ticks yield -1 s and -5000000, corrected to -2 s and 5000000 ticks, that is
    // 500000000 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    // Ticks of 100 ns times 100 give nanoseconds, always below 1000000000.
    return FileTime{seconds, static_cast<int32_t>(rest * 100)};
}

long parentProcessId(long pid)
{
    // A snapshot of every process is walked until the pid matches; an absent pid leaves the parent
    // at 0.
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    long parent = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (static_cast<long>(entry.th32ProcessID) == pid) {
            parent = static_cast<long>(entry.th32ParentProcessID);
            break;
        }
    }
    ::CloseHandle(snapshot);
    return parent;
}

bool makePipe(int fds[2], QString *error)
{
    // A 64 KiB buffer, binary mode, and both ends marked not to be inherited by children.
    if (::_pipe(fds, 64 * 1024, _O_BINARY | _O_NOINHERIT) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void closeDescriptor(int fd) { ::_close(fd); }

// Windows has no signals here, so nothing is sent.
bool sendSignal(long, ProcessSignal) { return false; }

void killProcess(long pid)
{
    // A process that cannot be opened is left alone without any report; otherwise it ends with
    // exit code 1.
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

// A null argument restores the default DLL search order.
void resetDllSearchFolder() { ::SetDllDirectoryW(nullptr); }

void releaseFreeMemory() {}

} // namespace platform
} // namespace ruva
