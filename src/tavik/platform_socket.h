#pragma once
// The one place where the library meets the system's sockets, processes and threads. Every
// socket is an int: a descriptor on POSIX systems, a SOCKET handle on Windows (whose handles
// fit in 32 bits, so -1 stands for an invalid one on both). Errors are read back with
// last_error() right after the failing call.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/uio.h>
#endif

#include <cstddef>
#include <string>

namespace tavik
{

#ifdef _WIN32
using uid_t = unsigned int;
// One piece of a gathered write.
using IoSlice = WSABUF;
inline IoSlice io_slice(const char *data, size_t size)
{
    return IoSlice{static_cast<ULONG>(size), const_cast<char *>(data)};
}
inline char *io_slice_data(const IoSlice &s) { return s.buf; }
inline size_t io_slice_size(const IoSlice &s) { return s.len; }
inline void io_slice_advance(IoSlice &s, size_t n)
{
    s.buf += n;
    s.len -= static_cast<ULONG>(n);
}
#else
using IoSlice = iovec;
inline IoSlice io_slice(const char *data, size_t size)
{
    return IoSlice{const_cast<char *>(data), size};
}
inline char *io_slice_data(const IoSlice &s) { return static_cast<char *>(s.iov_base); }
inline size_t io_slice_size(const IoSlice &s) { return s.iov_len; }
inline void io_slice_advance(IoSlice &s, size_t n)
{
    s.iov_base = static_cast<char *>(s.iov_base) + n;
    s.iov_len -= n;
}
#endif

namespace net
{

// Makes the system's socket layer ready; every call below that makes a socket does it too.
void startup();
// A TCP socket of the family (AF_INET or AF_INET6) that no child process inherits and that
// never raises SIGPIPE; -1 on failure.
int open_tcp(int family = AF_INET);
// Accepts a connection from a listening socket with the same properties; -1 on failure.
int accept_connection(int listener, sockaddr *peer = nullptr, socklen_t *length = nullptr);
void close_socket(int sock);
// Ends one or both directions of a connection.
void shutdown_sending(int sock);
void shutdown_both(int sock);
void set_blocking(int sock, bool blocking);
// An integer socket option.
int set_option(int sock, int level, int name, int value);
// Lets a listener bind a port that an ended connection still holds. Not on Windows, where
// the same option lets another socket take a port that is in use.
void reuse_address_unless_shared(int sock);
// The pending error of a socket whose connect finished (SO_ERROR); 0 when none.
int pending_error(int sock);

// Writes without SIGPIPE; `dont_wait` returns at once (would-block) instead of blocking.
// Returns the bytes written, or -1 with last_error().
long send_bytes(int sock, const char *data, size_t size, bool dont_wait = false);
long send_slices(int sock, IoSlice *slices, size_t count, bool dont_wait = false);
// Reads what is there; `dont_wait` as above; `peek` leaves the bytes in the socket.
long recv_bytes(int sock, char *buffer, size_t size, bool dont_wait = false, bool peek = false);
// Waits up to `timeout_ms` (-1 forever) for POLLIN or POLLOUT; > 0 ready, 0 timed out, < 0
// error.
int poll_one(int sock, short events, int timeout_ms);

// The error of the last failed call, and what it means.
int last_error();
bool is_interrupted(int error);
bool is_would_block(int error);
// A non-blocking connect that is under way.
bool is_connect_pending(int error);
bool is_connection_aborted(int error);
std::string error_text(int error);
// The codes that the library reports itself.
int timed_out_error();
int refused_error();

} // namespace net

namespace sys
{

long current_pid();
// A short name of the calling thread, for debuggers and process listings.
void name_this_thread(const char *name);
// Writes the bytes to the standard error the process started with, past any later
// redirection of descriptor 2.
void write_original_stderr(const char *data, size_t size);

} // namespace sys

} // namespace tavik
