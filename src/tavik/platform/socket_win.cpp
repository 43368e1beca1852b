// Sockets, processes and threads on Windows. Winsock needs starting once per process;
// sockets are not inherited by children when created with WSA_FLAG_NO_HANDLE_INHERIT, and
// there is no SIGPIPE. Sends and receives that must not wait look with WSAPoll first, as a
// blocking Winsock socket knows no per-call MSG_DONTWAIT.

#include "tavik/platform_socket.h"

#include <windows.h>

#include <io.h>
#include <process.h>

#include <mutex>
#include <vector>

namespace tavik
{

namespace
{

void startWinsock()
{
    static std::once_flag once;
    // call_once runs WSAStartup once per process, even when several threads open sockets at the
    // same moment.
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// INVALID_SOCKET maps to -1, so callers can test for a negative result as they do on POSIX.
int asInt(SOCKET s) { return s == INVALID_SOCKET ? -1 : static_cast<int>(s); }

// Going through unsigned int widens the value with zero bits rather than by sign extension.
SOCKET asSocket(int sock) { return static_cast<SOCKET>(static_cast<unsigned int>(sock)); }

bool readyNow(int sock, short events)
{
    WSAPOLLFD p{asSocket(sock), events, 0};
    // A zero timeout makes this a check of the current state, never a wait.
    return ::WSAPoll(&p, 1, 0) > 0;
}

} // namespace

namespace net
{

void startup() { startWinsock(); }

int open_tcp(int family)
{
    startWinsock();
    // The socket handle is created non-inheritable, so child processes never receive a copy.
    return asInt(::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

int accept_connection(int listener, sockaddr *peer, socklen_t *length)
{
    const SOCKET s = ::accept(asSocket(listener), peer, length);
    // An accepted socket is inheritable by default; the flag is cleared to match open_tcp.
    if (s != INVALID_SOCKET)
        ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return asInt(s);
}

void close_socket(int sock) { ::closesocket(asSocket(sock)); }

// A half close: the peer sees the end of the stream while this side can still receive.
void shutdown_sending(int sock) { ::shutdown(asSocket(sock), SD_SEND); }

void shutdown_both(int sock) { ::shutdown(asSocket(sock), SD_BOTH); }

void set_blocking(int sock, bool blocking)
{
    // FIONBIO takes a nonzero value to turn non-blocking mode on.
    u_long nonBlocking = blocking ? 0 : 1;
    ::ioctlsocket(asSocket(sock), FIONBIO, &nonBlocking);
}

int set_option(int sock, int level, int name, int value)
{
    return ::setsockopt(asSocket(sock), level, name, reinterpret_cast<const char *>(&value),
                        sizeof value);
}

// Nothing is set, because SO_REUSEADDR on Windows would let another socket bind the same port.
void reuse_address_unless_shared(int) {}

int pending_error(int sock)
{
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(asSocket(sock), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&err),
                     &len) != 0)
        return ::WSAGetLastError();
    return err;
}

long send_bytes(int sock, const char *data, size_t size, bool dont_wait)
{
    IoSlice slice = io_slice(data, size);
    // One slice goes through send_slices, so both send paths share the readiness check.
    return send_slices(sock, &slice, 1, dont_wait);
}

long send_slices(int sock, IoSlice *slices, size_t count, bool dont_wait)
{
    if (dont_wait && !readyNow(sock, POLLWRNORM)) {
        ::WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    DWORD sent = 0;
    // No overlapped structure is passed, so the call completes before returning and sent holds the
    // byte count.
    if (::WSASend(asSocket(sock), slices, static_cast<DWORD>(count), &sent, 0, nullptr,
                  nullptr) != 0)
        return -1;
    return static_cast<long>(sent);
}

long recv_bytes(int sock, char *buffer, size_t size, bool dont_wait, bool peek)
{
    if (dont_wait && !readyNow(sock, POLLRDNORM)) {
        ::WSASetLastError(WSAEWOULDBLOCK);
        return -1;
    }
    // MSG_DONTWAIT is not passed; the readiness check above stands in for it.
    const int n = ::recv(asSocket(sock), buffer, static_cast<int>(size), peek ? MSG_PEEK : 0);
    return n == SOCKET_ERROR ? -1 : n;
}

int poll_one(int sock, short events, int timeout_ms)
{
    // WSAPoll accepts only the normal-data bits of POLLIN and POLLOUT.
    short wanted = 0;
    // POLLIN and POLLOUT are translated into the normal-data bits; any other requested bits are
    // dropped.
    if (events & POLLIN)
        wanted |= POLLRDNORM;
    if (events & POLLOUT)
        wanted |= POLLWRNORM;
    WSAPOLLFD p{asSocket(sock), wanted, 0};
    return ::WSAPoll(&p, 1, timeout_ms);
}

int last_error() { return ::WSAGetLastError(); }

bool is_interrupted(int error) { return error == WSAEINTR; }

bool is_would_block(int error) { return error == WSAEWOULDBLOCK; }

// A non-blocking connect in progress is reported as WSAEWOULDBLOCK, where POSIX reports
// EINPROGRESS.
bool is_connect_pending(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }

bool is_connection_aborted(int error) { return error == WSAECONNABORTED; }

std::string error_text(int error)
{
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // here; it stays null if there is no message for the code.
    char *text = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char *>(&text), 0,
                     nullptr);
    // Without a message the text falls back to "error " followed by the code, for example "error
    // 10061".
    std::string out = text ? text : "error " + std::to_string(error);
    ::LocalFree(text);
    // System messages end with a period and CR LF; for example "Text.\r\n" becomes "Text".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

int timed_out_error() { return WSAETIMEDOUT; }

int refused_error() { return WSAECONNREFUSED; }

} // namespace net

namespace sys
{

long current_pid() { return static_cast<long>(::GetCurrentProcessId()); }

void name_this_thread(const char *name)
{
    // SetThreadDescription exists from Windows 10 1607 on; older systems keep no names.
    using SetDescription = HRESULT(WINAPI *)(HANDLE, PCWSTR);
    // The function is looked up once; on systems without it the pointer stays null and naming does
    // nothing.
    static const auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!set)
        return;
    std::wstring wide;
    // Each byte is widened on its own, so only single-byte characters keep their meaning; a UTF-8
    // multibyte character becomes several wide characters.
    for (const char *c = name; *c; ++c)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    set(::GetCurrentThread(), wide.c_str());
}

namespace
{
// Taken before anything can redirect the standard error, and not inherited by children.
const HANDLE originalStderr = [] {
    HANDLE copy = nullptr;
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    // The duplicate is made with inheritance FALSE; if duplication fails, copy stays null.
    if (err && err != INVALID_HANDLE_VALUE)
        ::DuplicateHandle(::GetCurrentProcess(), err, ::GetCurrentProcess(), &copy, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    return copy;
}();
} // namespace

void write_original_stderr(const char *data, size_t size)
{
    // Without the duplicate, output goes to whatever the standard error handle is now.
    const HANDLE h = originalStderr ? originalStderr : ::GetStdHandle(STD_ERROR_HANDLE);
    size_t done = 0;
    while (done < size) {
        DWORD n = 0;
        // The loop stops on a failed or zero-byte write, so it cannot spin forever; anything left
        // unwritten is dropped.
        if (!::WriteFile(h, data + done, static_cast<DWORD>(size - done), &n, nullptr) || n == 0)
            break;
        done += n;
    }
}

} // namespace sys

} // namespace tavik
