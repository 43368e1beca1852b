#pragma once
// Peers on this machine's loopback that a server must not trust: sockets of another user (made
// by a child process that becomes user nobody, which needs root, as CI runs the tests) and a
// socket of this user that is closed before the server looks at it (its owner is then unknown).

#include "support/rawsend.h"
#include "tavik/misc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ruva_test
{

constexpr uid_t NOBODY = 65534;

inline bool canActAsOtherUser() { return ::geteuid() == 0; }

// IPv4 on 127.0.0.1, or IPv6 (on ::ffff:127.0.0.1 for a client, on every address for a
// listener, which then takes IPv4 connections too).
enum class Family { V4, V6 };

// Both, where the system has IPv6 sockets at all (without them, nobody can use them either).
inline std::vector<Family> families()
{
    std::vector<Family> out{Family::V4};
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd >= 0) {
        out.push_back(Family::V6);
        ::close(fd);
    }
    return out;
}

namespace detail
{

// Only plain system calls in the child: the parent has threads.
inline bool becomeNobody() { return ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0; }

inline int connectLoopback(int port, Family family)
{
    if (family == Family::V4) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? fd : -1;
    }
    int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &a.sin6_addr);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? fd : -1;
}

inline int exitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 5;
}

} // namespace detail

// Runs `body` in a child process that has become user nobody (which needs root) and gives
// what it returned: 8 when there is no child, 9 when it could not become nobody, 5 when it did
// not end normally. Only for test programs without other threads (the child does more than
// plain system calls).
inline int runAsNobody(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return 8;
    if (child == 0) {
        if (!detail::becomeNobody())
            ::_exit(9);
        ::_exit(body());
    }
    return detail::exitCode(child);
}

// Connects to `port` as user nobody, sends `line` (then shuts its sending side down when
// asked) and reports whether anything came back: 0 nothing (refused), 1 an answer, other
// values a failed set-up.
inline int otherUserClient(int port, const std::string &line, bool shutdownAfter, Family family)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!detail::becomeNobody())
            ::_exit(3);
        int fd = detail::connectLoopback(port, family);
        if (fd < 0)
            ::_exit(4);
        sendRaw(fd, line);
        if (shutdownAfter)
            ::shutdown(fd, SHUT_WR);
        pollfd p{fd, POLLIN, 0};
        char buf[64];
        ssize_t n = ::poll(&p, 1, 5000) > 0 ? ::recv(fd, buf, sizeof buf, 0) : 0;
        ::_exit(n > 0 ? 1 : 0);
    }
    return detail::exitCode(pid);
}

// A listener of user nobody in a child process. It greets the first one who connects with
// `greeting`, as a hostile listener would, and reads what comes until that end closes.
class OtherUserListener
{
public:
    OtherUserListener(Family family, const std::string &greeting)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            if (!detail::becomeNobody())
                ::_exit(3);
            int fd;
            if (family == Family::V4) {
                fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
                    ::_exit(4);
            } else {
                fd = ::socket(AF_INET6, SOCK_STREAM, 0);
                int off = 0;
                ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
                sockaddr_in6 a{};
                a.sin6_family = AF_INET6;
                a.sin6_addr = in6addr_any;
                if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
                    ::_exit(4);
            }
            sockaddr_storage bound{};
            socklen_t len = sizeof bound;
            if (::listen(fd, 4) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len) != 0)
                ::_exit(4);
            // Both families keep the port at the same place.
            const uint16_t port = reinterpret_cast<sockaddr_in &>(bound).sin_port;
            if (::write(ready[1], &port, sizeof port) != sizeof port)
                ::_exit(4);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 30000) <= 0)
                ::_exit(0);
            int s = ::accept(fd, nullptr, nullptr);
            sendRaw(s, greeting);
            char buf[256];
            ssize_t heard = 0, n;
            pollfd q{s, POLLIN, 0};
            while (::poll(&q, 1, 15000) > 0 && (n = ::recv(s, buf, sizeof buf, 0)) > 0)
                heard += n;
            ::_exit(heard > 0 ? 1 : 0);
        }
        ::close(ready[1]);
        uint16_t port = 0;
        if (_pid > 0 && ::read(ready[0], &port, sizeof port) == sizeof port)
            _port = ntohs(port);
        ::close(ready[0]);
    }
    ~OtherUserListener()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    OtherUserListener(const OtherUserListener &) = delete;
    OtherUserListener &operator=(const OtherUserListener &) = delete;

    // 0 when the port is not known (the set-up failed).
    int port() const { return _port; }
    // Waits until the listener is done: 0 it heard nothing, 1 it heard something, other
    // values a failed set-up. The connection it accepted must be closed by then.
    int heard()
    {
        const int code = detail::exitCode(_pid);
        _pid = -1;
        return code;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// Makes a server that serves one connection at a time meet a peer of this user that sent
// `line` and closed its socket before the server looked at it: a first connection holds the
// server until then, and sends `release` to end its own turn. Returns that first connection.
inline int sendFromClosedPeer(int port, const std::string &line, const std::string &release)
{
    int first = detail::connectLoopback(port, Family::V4);
    int gone = detail::connectLoopback(port, Family::V4);
    sendRaw(gone, line);
    ::close(gone);
    sendRaw(first, release);
    return first;
}

} // namespace ruva_test
