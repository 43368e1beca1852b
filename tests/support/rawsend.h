#pragma once
// Sending bytes exactly as given on a socket (the library's own sender ends every text with a
// line break), for tests that speak to a peer by hand.

#include "tavik/platform_socket.h"

#include <string>

namespace ruva_test
{

inline void sendRaw(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        long n = tavik::net::send_bytes(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace ruva_test
