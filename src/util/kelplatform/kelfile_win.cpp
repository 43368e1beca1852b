// The settings notation's file access on Windows. Paths are UTF-8 and go to the wide-character
// calls. A file in the user's own profile is readable by that user alone through the folder's
// inherited access rules, so `ownerOnly` asks for nothing more.

#include "util/kel.h"
#include "util/kelfile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace kel
{
namespace sysfile
{

std::tm localTime(std::time_t t)
{
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
}

void replaceContents(const std::string &path, const std::string &text, bool ownerOnly)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // u8path reads the text as UTF-8, so non-ASCII paths reach the wide-character calls intact.
    fs::path target = fs::u8path(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (fs::is_directory(target, ec))
        throw Error("could not write " + path + ": it is a folder");
    static std::atomic<unsigned> serial{0};
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = target;
        tmp += ".tmp-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++);
        // _O_BINARY keeps line endings exactly as written, _O_EXCL refuses an existing name, and
        // _O_NOINHERIT keeps child processes from getting the handle.
        fd = ::_wopen(tmp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        // Only a name clash leads to another attempt; any other error stops at once.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw Error("could not write " + path + ": " + std::strerror(errno));
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // _write takes an unsigned count and returns an int, so each call is capped at 1 GiB and
        // the loop writes the remainder.
        const int n = ::_write(fd, p, static_cast<unsigned>(std::min<size_t>(left, 1 << 30)));
        if (n <= 0) {
            const int err = errno;
            ::_close(fd);
            ::_wunlink(tmp.c_str());
            throw Error("could not write " + path + ": " + std::strerror(err));
        }
        p += n;
        left -= size_t(n);
    }
    // _commit flushes the file to disk before it replaces the target; the first error from _commit
    // or _close is kept.
    int err = ::_commit(fd) == 0 ? 0 : errno;
    if (::_close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::_wunlink(tmp.c_str());
        throw Error("could not write " + path + ": " + std::strerror(err));
    }
    // Write-through makes the move return only once it is on disk.
    if (!::MoveFileExW(tmp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = ::GetLastError();
        ::_wunlink(tmp.c_str());
        // MoveFileExW reports through GetLastError, not errno, so the numeric code goes into the
        // message.
        throw Error("could not write " + path + ": system error " + std::to_string(code));
    }
}

} // namespace sysfile
} // namespace kel
