#pragma once
// The one place where the program's Qt layers meet the system for processes, files and its
// own executable; each system's calls live in src/util/platform/.

#include <QString>

#include <cstdint>
#include <optional>

namespace ruva
{
namespace platform
{

// The full path of the running executable as the system knows it (links resolved); empty
// when the system does not tell.
QString ownExecutablePath();

// A file's last modification time with the system's full precision; nothing when the file
// cannot be looked at.
struct FileTime {
    int64_t seconds = 0;    // since 1970-01-01 UTC
    int32_t nanoseconds = 0; // 0 to 999999999
};
std::optional<FileTime> fileModificationTime(const QString &path);

// The parent of a process, or 0 when it cannot be told.
long parentProcessId(long pid);

// A pipe whose ends children do not inherit; false on failure with the reason in `error`.
bool makePipe(int fds[2], QString *error);
void closeDescriptor(int fd);

// The signals a kernel understands: an interruption of the running code, and a pause into
// its debugger. Systems without signals (Windows) return false and send nothing.
enum class ProcessSignal { Interrupt, Pause };
bool sendSignal(long pid, ProcessSignal signal);
// Ends a process at once.
void killProcess(long pid);

// Windows: the folder that the program's own DLLs were found in is no longer searched, so
// that a child started afterwards does not load them. Nothing elsewhere.
void resetDllSearchFolder();

// Hands the allocator's free memory back to the system, where the allocator keeps it
// otherwise (glibc); nothing elsewhere.
void releaseFreeMemory();

} // namespace platform
} // namespace ruva
