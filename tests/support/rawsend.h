#pragma once
// Sending bytes exactly as given on a socket (the library's own sender ends every text with a
// line break), for tests that speak to a peer by hand.

#include <sys/socket.h>
#include <sys/types.h>

#include <string>

namespace ruva_test
{

inline void sendRaw(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace ruva_test
