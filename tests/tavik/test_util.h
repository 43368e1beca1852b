#pragma once

#include "support/rawsend.h"
#include "support/wineowner.h"
#include "tavik/events.h"
#include "tavik/misc.h"
#include "tavik/platform_socket.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tavik_test
{

// Runs the event queue until `done` holds or `limit` seconds pass; returns `done()`.
inline bool waitFor(const std::function<bool()> &done, double limit = 10.0)
{
    double end = tavik::now() + limit;
    while (!done()) {
        if (tavik::now() > end)
            return done();
        tavik::process_events(0.01);
    }
    return true;
}

// Runs the event queue for a while (to see that something does NOT happen).
inline void settle(double seconds)
{
    double end = tavik::now() + seconds;
    while (tavik::now() < end)
        tavik::process_events(0.01);
}

inline int rawConnect(int port)
{
    int fd = tavik::net::open_tcp();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        tavik::net::close_socket(fd);
        return -1;
    }
    tavik::net::set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    return fd;
}

using ruva_test::sendRaw;

// A raw peer that shakes hands like a context with the given id; returns the socket.
inline int rawPeer(int port, uint64_t id = 0x1234567890abcdefULL)
{
    int fd = rawConnect(port);
    if (fd < 0)
        return fd;
    sendRaw(fd, tavik::handshake_line(id, 4242));
    auto answer = tavik::recv_all(fd, 2.0, true, 256);
    if (!answer || answer->compare(0, 6, "TAVIK!") != 0) {
        tavik::net::close_socket(fd);
        return -1;
    }
    return fd;
}

inline std::string rawHeader(uint64_t slot, uint64_t sid, uint64_t sseq, uint64_t did,
                             uint64_t dseq, uint64_t length)
{
    std::string h = "TAVIK   ";
    for (uint64_t v : {slot, sid, sseq, did, dseq, length})
        for (int i = 0; i < 8; ++i)
            h += static_cast<char>((v >> (8 * i)) & 0xff);
    return h;
}

} // namespace tavik_test
