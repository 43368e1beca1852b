// Sockets, processes and threads on Linux and macOS. Linux sets close-on-exec in the same
// call that makes a socket and silences SIGPIPE per send; macOS has neither, so it sets
// FD_CLOEXEC right after and SO_NOSIGPIPE once per socket.

#include "tavik/platform_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tavik
{

namespace
{

#ifdef __APPLE__
constexpr int NO_SIGNAL = 0;

int prepared(int fd)
{
    if (fd < 0)
        return fd;
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
    return fd;
}
#else
constexpr int NO_SIGNAL = MSG_NOSIGNAL;
#endif

} // namespace

namespace net
{

void startup() {}

int open_tcp(int family)
{
#ifdef __APPLE__
    return prepared(::socket(family, SOCK_STREAM, 0));
#else
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
}

int accept_connection(int listener, sockaddr *peer, socklen_t *length)
{
#ifdef __APPLE__
    return prepared(::accept(listener, peer, length));
#else
    return ::accept4(listener, peer, length, SOCK_CLOEXEC);
#endif
}

void close_socket(int sock) { ::close(sock); }

void shutdown_sending(int sock) { ::shutdown(sock, SHUT_WR); }

void shutdown_both(int sock) { ::shutdown(sock, SHUT_RDWR); }

void set_blocking(int sock, bool blocking)
{
    int flags = ::fcntl(sock, F_GETFL, 0);
    ::fcntl(sock, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

int set_option(int sock, int level, int name, int value)
{
    return ::setsockopt(sock, level, name, &value, sizeof value);
}

void reuse_address_unless_shared(int sock) { set_option(sock, SOL_SOCKET, SO_REUSEADDR, 1); }

int pending_error(int sock)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

long send_bytes(int sock, const char *data, size_t size, bool dont_wait)
{
    return ::send(sock, data, size, NO_SIGNAL | (dont_wait ? MSG_DONTWAIT : 0));
}

long send_slices(int sock, IoSlice *slices, size_t count, bool dont_wait)
{
    msghdr msg{};
    msg.msg_iov = slices;
    msg.msg_iovlen = count;
    return ::sendmsg(sock, &msg, NO_SIGNAL | (dont_wait ? MSG_DONTWAIT : 0));
}

long recv_bytes(int sock, char *buffer, size_t size, bool dont_wait, bool peek)
{
    return ::recv(sock, buffer, size, (dont_wait ? MSG_DONTWAIT : 0) | (peek ? MSG_PEEK : 0));
}

int poll_one(int sock, short events, int timeout_ms)
{
    pollfd p{sock, events, 0};
    return ::poll(&p, 1, timeout_ms);
}

int last_error() { return errno; }

bool is_interrupted(int error) { return error == EINTR; }

bool is_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

bool is_connect_pending(int error) { return error == EINPROGRESS; }

bool is_connection_aborted(int error) { return error == ECONNABORTED; }

std::string error_text(int error) { return std::strerror(error); }

int timed_out_error() { return ETIMEDOUT; }

int refused_error() { return ECONNREFUSED; }

} // namespace net

namespace sys
{

long current_pid() { return static_cast<long>(::getpid()); }

void name_this_thread(const char *name)
{
    // The system keeps 15 characters of a thread name.
    const std::string shortName = std::string(name).substr(0, 15);
#ifdef __APPLE__
    ::pthread_setname_np(shortName.c_str());
#else
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
#endif
}

namespace
{
// Taken before anything can redirect descriptor 2; closed on exec, so that kernels, other
// children and a restarted program do not inherit a copy.
const int originalStderr = ::fcntl(2, F_DUPFD_CLOEXEC, 0);
} // namespace

void write_original_stderr(const char *data, size_t size)
{
    int fd = originalStderr >= 0 ? originalStderr : 2;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

} // namespace sys

} // namespace tavik
