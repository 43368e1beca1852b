/*
 * Decides whether the other end of a TCP connection may be trusted. Both ends of the socket become
 * Endpoints, with IPv4 addresses in their IPv6-mapped form, so they can be matched against the
 * rows of a system TCP table to find the owning process. peer_is_trusted asks the lookup set by
 * replace_owner_lookup, or the platform's peer_owner when none is set, and passes the answer to
 * trust_owner. It works out the peer's printable address only when the owner is Unknown, since
 * only that case is logged. The lookup is held in an atomic so it can be replaced while other
 * threads check peers.
 */
#include "tavik/peer_owner.h"

#include "tavik/misc.h"

#include <atomic>
#include <cstring>

namespace tavik
{

bool trust_owner(PeerOwner owner, const std::string &who)
{
    // Only an Unknown owner is logged; OtherUser is refused without a line.
    if (owner == PeerOwner::Unknown)
        print_line("Tavik: Refused the peer at " + who + ": its owner is not known.");
    return owner == PeerOwner::ThisUser;
}

Endpoint ipv4_endpoint(uint32_t address_network_order, int port)
{
    Endpoint e;
    e.address[10] = e.address[11] = 0xff;
    std::memcpy(&e.address[12], &address_network_order, 4);
    e.port = port;
    return e;
}

std::optional<Endpoint> endpoint_of(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(address);
        return ipv4_endpoint(in.sin_addr.s_addr, ntohs(in.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(address);
        Endpoint e;
        // Copied unchanged, so an IPv6 socket's mapped IPv4 address equals the one ipv4_endpoint
        // builds.
        std::memcpy(e.address.data(), &in6.sin6_addr, 16);
        e.port = ntohs(in6.sin6_port);
        return e;
    }
    // Any other family, such as a local socket, makes socket_endpoints fail.
    return std::nullopt;
}

bool socket_endpoints(int sock, Endpoint &local, Endpoint &remote)
{
    sockaddr_storage self{}, peer{};
    socklen_t len = sizeof self;
    if (::getsockname(sock, reinterpret_cast<sockaddr *>(&self), &len) != 0)
        return false;
    // getsockname overwrote len with the size it used, so it is reset before the second call.
    len = sizeof peer;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
        return false;
    const auto a = endpoint_of(self), b = endpoint_of(peer);
    if (!a || !b)
        return false;
    local = *a;
    remote = *b;
    return true;
}

std::optional<long> tcp_table_find_pid(const std::vector<TcpTableRow> &rows, const Endpoint &local,
                                       const Endpoint &remote)
{
    for (const TcpTableRow &row : rows) {
        // A row without a process (pid 0: a connection its owner has closed) tells nobody.
        if (row.local == local && row.remote == remote && row.pid > 0)
            return row.pid;
    }
    return std::nullopt;
}

namespace
{
// Null means peer_owner is asked.
std::atomic<OwnerLookup> ownerLookup{nullptr};
} // namespace

void replace_owner_lookup(OwnerLookup lookup) { ownerLookup = lookup; }

bool peer_is_trusted(int sock)
{
    // Read once, so the null test and the call use the same pointer even if it is replaced
    // meanwhile.
    const OwnerLookup lookup = ownerLookup;
    const PeerOwner owner = lookup ? lookup(sock) : peer_owner(sock);
    if (owner != PeerOwner::Unknown)
        return trust_owner(owner, std::string());
    std::string who = "an unknown address";
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    char host[INET6_ADDRSTRLEN] = {0};
    // If getpeername fails, the log names "an unknown address".
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto &in = reinterpret_cast<const sockaddr_in &>(peer);
            ::inet_ntop(AF_INET, &in.sin_addr, host, sizeof host);
            who = std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
        } else if (peer.ss_family == AF_INET6) {
            const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(peer);
            ::inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host);
            who = std::string(host) + ":" + std::to_string(ntohs(in6.sin6_port));
        }
    }
    return trust_owner(owner, who);
}

} // namespace tavik
