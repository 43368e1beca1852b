// The settings notation's file access on Linux and macOS.

#include "util/kel.h"
#include "util/kelfile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kel
{
namespace sysfile
{

std::tm localTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

void replaceContents(const std::string &path, const std::string &text, bool ownerOnly)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = path;
    // A link is resolved so that the temporary file and the rename land beside the real file, not
    // beside the link; if resolving fails, the link's own path is used.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    mode_t mode = 0666; // narrowed by the umask, as for any new file
    bool exactMode = false;
    struct stat st {
    };
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw Error("could not write " + path + ": it is a folder");
        // Only the permission and special bits are kept from st_mode.
        mode = st.st_mode & 07777;
        exactMode = true; // the replaced file's permissions, despite the umask
    }
    if (ownerOnly) {
        mode = 0600;
        exactMode = true;
    }
    // A fresh name per call (threads may save the same file at once), never an
    // existing file or link.
    static std::atomic<unsigned> serial{0};
    fs::path tmp;
    int fd = -1;
    // O_EXCL fails on any existing name, including a link, so a clash just moves on to the next
    // serial; any other error ends the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = target;
        tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw Error("could not write " + path + ": " + std::strerror(errno));
    // The mode given to open is narrowed by the umask, so fchmod sets the exact bits afterwards.
    if (exactMode)
        ::fchmod(fd, mode);
    const char *p = text.data();
    size_t left = text.size();
    // write may take only part of the buffer, so the loop goes on until every byte is out, and
    // retries when a signal interrupts it.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw Error("could not write " + path + ": " + std::strerror(err));
        }
        p += n;
        left -= size_t(n);
    }
    // The first error, from fsync or close, is kept; fsync puts the data on disk before the rename
    // makes it visible.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        throw Error("could not write " + path + ": " + std::strerror(err));
    }
    // rename replaces the target in one step because the temporary file lives in the same folder;
    // on failure the temporary file is removed.
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw Error("could not write " + path + ": " + std::strerror(err));
    }
}

} // namespace sysfile
} // namespace kel
