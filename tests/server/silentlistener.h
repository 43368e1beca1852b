#pragma once
// A listening socket on a free port of 127.0.0.1 that never answers (the server tests'
// stand-in for a program that does not reply).

#include "tavik/misc.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

struct SilentListener {
    int fd = -1;
    int port = 0;
    SilentListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentListener() { ::close(fd); }
    // The first line a client sends, or "" when none comes within `ms`.
    std::string acceptLine(int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return std::string();
        int s = ::accept(fd, nullptr, nullptr);
        auto line = tavik::recv_all(s, ms / 1000.0, true);
        ::close(s);
        return line.value_or("");
    }
};
