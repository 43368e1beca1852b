// Owners of local sockets on macOS. The system lists the sockets of the processes one may
// inspect, which are this user's own: the other end of a connection found among them is
// this user's, and one found nowhere is refused as unknown.

#include "tavik/peer_owner.h"

#include <libproc.h>
#include <sys/proc_info.h>
#include <unistd.h>

#include <cstring>

namespace tavik
{

namespace
{

Endpoint endpointOf(const in_sockinfo &info, bool local)
{
    const int port = ntohs(static_cast<uint16_t>(local ? info.insi_lport : info.insi_fport));
    if (info.insi_vflag & INI_IPV4) {
        const in_addr a = local ? info.insi_laddr.ina_46.i46a_addr4 : info.insi_faddr.ina_46.i46a_addr4;
        return ipv4_endpoint(a.s_addr, port);
    }
    Endpoint e;
    const in6_addr &a = local ? info.insi_laddr.ina_6 : info.insi_faddr.ina_6;
    std::memcpy(e.address.data(), &a, 16);
    e.port = port;
    return e;
}

// Every TCP socket of this user's processes, with its process.
std::vector<TcpTableRow> ownTcpSockets(bool listenersOnly)
{
    std::vector<TcpTableRow> rows;
    std::vector<pid_t> pids(4096);
    const int bytes = ::proc_listpids(PROC_UID_ONLY, ::getuid(), pids.data(),
                                      static_cast<int>(pids.size() * sizeof(pid_t)));
    if (bytes <= 0)
        return rows;
    pids.resize(static_cast<size_t>(bytes) / sizeof(pid_t));
    for (pid_t pid : pids) {
        if (pid <= 0)
            continue;
        const int size = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, nullptr, 0);
        if (size <= 0)
            continue;
        std::vector<proc_fdinfo> fds(static_cast<size_t>(size) / sizeof(proc_fdinfo) + 16);
        const int got = ::proc_pidinfo(pid, PROC_PIDLISTFDS, 0, fds.data(),
                                       static_cast<int>(fds.size() * sizeof(proc_fdinfo)));
        if (got <= 0)
            continue;
        fds.resize(static_cast<size_t>(got) / sizeof(proc_fdinfo));
        for (const proc_fdinfo &fd : fds) {
            if (fd.proc_fdtype != PROX_FDTYPE_SOCKET)
                continue;
            socket_fdinfo info{};
            if (::proc_pidfdinfo(pid, fd.proc_fd, PROC_PIDFDSOCKETINFO, &info, sizeof info) !=
                    static_cast<int>(sizeof info) ||
                info.psi.soi_kind != SOCKINFO_TCP)
                continue;
            const tcp_sockinfo &tcp = info.psi.soi_proto.pri_tcp;
            if (listenersOnly && tcp.tcpsi_state != TSI_S_LISTEN)
                continue;
            rows.push_back({endpointOf(tcp.tcpsi_ini, true), endpointOf(tcp.tcpsi_ini, false),
                            static_cast<long>(pid)});
        }
    }
    return rows;
}

} // namespace

PeerOwner peer_owner(int sock)
{
    Endpoint ours, theirs;
    if (!socket_endpoints(sock, ours, theirs))
        return PeerOwner::Unknown;
    // Only this user's processes are listed, so a process found is this user's.
    return owner_from_table(ownTcpSockets(false), ours, theirs,
                            [](long) { return std::optional<bool>(true); });
}

ListenerOwner listener_owner(int port)
{
    const Endpoint any6;
    for (const TcpTableRow &row : ownTcpSockets(true)) {
        if (row.local.port == port &&
            (row.local == ipv4_endpoint(htonl(INADDR_LOOPBACK), port) ||
             row.local == ipv4_endpoint(0, port) || row.local.address == any6.address))
            return ListenerOwner::ThisUser;
    }
    // Another user's listener is not visible here: the connection's own check refuses it.
    return ListenerOwner::Nobody;
}

} // namespace tavik
