// Owners of local sockets on Linux: the uid column of /proc/net/tcp and /proc/net/tcp6.

#include "tavik/misc.h"
#include "tavik/peer_owner.h"

#include <unistd.h>

namespace tavik
{

std::optional<uid_t> socket_peer_uid(int sock)
{
    // Both tables are read afresh on every call, so the answer reflects the sockets open right
    // now.
    return socket_peer_uid(sock, read_socket_table("/proc/net/tcp"),
                           read_socket_table("/proc/net/tcp6"));
}

PeerOwner peer_owner(int sock)
{
    const auto uid = socket_peer_uid(sock);
    if (!uid)
        return PeerOwner::Unknown;
    // Compared with the effective uid, the identity the process acts as.
    return *uid == ::geteuid() ? PeerOwner::ThisUser : PeerOwner::OtherUser;
}

std::optional<uid_t> listener_uid(int port)
{
    // The first 8 characters are the IPv4 address digits, so this keeps the ":PORT" tail for
    // building the tcp6 addresses below.
    const std::string portPart = proc_net_tcp_address(0, port).substr(8);
    const std::string v4 = read_socket_table("/proc/net/tcp");
    // A listening socket has no remote end and is listed with an all-zero remote address and port.
    const std::string v4Remote = "00000000:0000";
    for (const std::string &local :
         {proc_net_tcp_address(htonl(INADDR_LOOPBACK), port), proc_net_tcp_address(0, port)}) {
        // Loopback is tried before the IPv4 wildcard; the first table that lists an owner decides.
        if (auto uid = proc_net_tcp_find_uid(v4, local, v4Remote))
            return uid;
    }
    // A socket of both families on the wildcard address takes 127.0.0.1 as well.
    const std::string v6 = read_socket_table("/proc/net/tcp6");
    const std::string zeros(32, '0');
    for (const std::string &local :
         {zeros + portPart, std::string("0000000000000000FFFF00000100007F") + portPart}) {
        if (auto uid = proc_net_tcp_find_uid(v6, local, zeros + ":0000"))
            return uid;
    }
    return std::nullopt;
}

ListenerOwner listener_owner(int port)
{
    const auto uid = listener_uid(port);
    // No listed listener, or tables that cannot be read, both count as Nobody.
    if (!uid)
        return ListenerOwner::Nobody;
    return *uid == ::geteuid() ? ListenerOwner::ThisUser : ListenerOwner::OtherUser;
}

} // namespace tavik
