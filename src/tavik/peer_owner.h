#pragma once
// Who holds the other end of a connection on this machine's loopback. Each system answers in
// its own way (Linux: the uid in its socket tables; Windows: the owning process in its TCP
// table and that process's user; macOS: the socket among this user's own processes); the
// answer is one of three, and only a known owner that is this user is trusted.

#include "tavik/platform_socket.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik
{

enum class PeerOwner { ThisUser, OtherUser, Unknown };

// Whom to let in: this user only. An unknown owner is refused with a log line naming `who`.
bool trust_owner(PeerOwner owner, const std::string &who);

// One end of a TCP connection: an IPv6 address (IPv4 ones in their mapped form) and a port.
struct Endpoint {
    std::array<uint8_t, 16> address{};
    int port = 0;
    bool operator==(const Endpoint &o) const { return address == o.address && port == o.port; }
};
Endpoint ipv4_endpoint(uint32_t address_network_order, int port);
std::optional<Endpoint> endpoint_of(const sockaddr_storage &address);
// The local and remote ends of a connected socket, as its own system sees them.
bool socket_endpoints(int sock, Endpoint &local, Endpoint &remote);

// One connection of a system's TCP table with the process that holds it.
struct TcpTableRow {
    Endpoint local, remote;
    long pid = 0;
};
// The process holding the socket with these ends; nothing when no row lists them (another
// machine, or a socket closed before the look-up).
std::optional<long> tcp_table_find_pid(const std::vector<TcpTableRow> &rows, const Endpoint &local,
                                       const Endpoint &remote);
// The owner of the other end of a connection, given the rows of the system's table (as far
// as they reach) and, for a process found there, whether it runs as this user (nothing when
// that cannot be asked).
template <class SameUser>
PeerOwner owner_from_table(const std::vector<TcpTableRow> &rows, const Endpoint &ours,
                           const Endpoint &theirs, SameUser same_user)
{
    const std::optional<long> pid = tcp_table_find_pid(rows, theirs, ours);
    if (!pid)
        return PeerOwner::Unknown;
    const std::optional<bool> same = same_user(*pid);
    if (!same)
        return PeerOwner::Unknown;
    return *same ? PeerOwner::ThisUser : PeerOwner::OtherUser;
}

// The owner of the other end of a connected socket, asked of the system.
PeerOwner peer_owner(int sock);

// peer_is_trusted asks `lookup` in place of peer_owner; null restores peer_owner. For test
// runs on a system that lists no owners at all (Windows programs under Wine).
using OwnerLookup = PeerOwner (*)(int sock);
void replace_owner_lookup(OwnerLookup lookup);

#ifdef _WIN32
// Every row of the system's TCP tables, both families, of every state.
std::vector<TcpTableRow> tcp_table_rows();
#endif

// Who listens on 127.0.0.1 (or every address) at `port`; Nobody when the system lists no
// listener there that it can see.
enum class ListenerOwner { Nobody, ThisUser, OtherUser, Unknown };
ListenerOwner listener_owner(int port);

} // namespace tavik
