// Owners of local sockets on Windows: the owning process of each connection in the system's
// TCP tables (GetExtendedTcpTable), and that process's user compared with ours by SID.

#include "tavik/peer_owner.h"

#include <windows.h>

#include <iphlpapi.h>

#include <cstring>
#include <memory>

namespace tavik
{

namespace
{

// The rows of one family's table (AF_INET or AF_INET6), of every state or listeners only.
std::vector<TcpTableRow> tableRows(ULONG family, TCP_TABLE_CLASS tableClass)
{
    std::vector<TcpTableRow> rows;
    std::vector<char> buffer(64 * 1024);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD r;
    // The table can grow between the size query and the read: ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        r = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, family, tableClass, 0);
        if (r != ERROR_INSUFFICIENT_BUFFER)
            break;
        buffer.resize(size + 4096);
        size = static_cast<DWORD>(buffer.size());
    }
    if (r != NO_ERROR)
        return rows;
    // Ports are in network byte order in the low 16 bits.
    auto port = [](DWORD p) { return static_cast<int>(ntohs(static_cast<u_short>(p))); };
    if (family == AF_INET) {
        const auto *t = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID *>(buffer.data());
        for (DWORD i = 0; i < t->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID &row = t->table[i];
            rows.push_back({ipv4_endpoint(row.dwLocalAddr, port(row.dwLocalPort)),
                            ipv4_endpoint(row.dwRemoteAddr, port(row.dwRemotePort)),
                            static_cast<long>(row.dwOwningPid)});
        }
    } else {
        const auto *t = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID *>(buffer.data());
        for (DWORD i = 0; i < t->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID &row = t->table[i];
            TcpTableRow out;
            std::memcpy(out.local.address.data(), row.ucLocalAddr, 16);
            std::memcpy(out.remote.address.data(), row.ucRemoteAddr, 16);
            out.local.port = port(row.dwLocalPort);
            out.remote.port = port(row.dwRemotePort);
            out.pid = static_cast<long>(row.dwOwningPid);
            rows.push_back(out);
        }
    }
    return rows;
}

std::vector<TcpTableRow> allRows(TCP_TABLE_CLASS tableClass)
{
    std::vector<TcpTableRow> rows = tableRows(AF_INET, tableClass);
    const std::vector<TcpTableRow> rows6 = tableRows(AF_INET6, tableClass);
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    return rows;
}

// The user SID of a process's token, as bytes; empty when it cannot be read.
std::vector<char> processUserSid(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> info(size);
    std::vector<char> sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, info.data(), size, &size)) {
        const PSID p = reinterpret_cast<TOKEN_USER *>(info.data())->User.Sid;
        if (::IsValidSid(p)) {
            const char *bytes = static_cast<const char *>(p);
            sid.assign(bytes, bytes + ::GetLengthSid(p));
        }
    }
    ::CloseHandle(token);
    return sid;
}

// Whether the process runs as this process's user; nothing when that cannot be asked (a
// process of another user usually cannot be opened at all, which also ends here).
std::optional<bool> sameUser(long pid)
{
    static const std::vector<char> ours = processUserSid(::GetCurrentProcess());
    if (ours.empty())
        return std::nullopt;
    if (pid == static_cast<long>(::GetCurrentProcessId()))
        return true;
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return std::nullopt;
    const std::vector<char> theirs = processUserSid(process);
    ::CloseHandle(process);
    if (theirs.empty())
        return std::nullopt;
    return theirs == ours;
}

} // namespace

std::vector<TcpTableRow> tcp_table_rows() { return allRows(TCP_TABLE_OWNER_PID_ALL); }

PeerOwner peer_owner(int sock)
{
    Endpoint ours, theirs;
    if (!socket_endpoints(sock, ours, theirs))
        return PeerOwner::Unknown;
    const auto rows = tcp_table_rows();
    // An IPv4 connection may have an IPv6 socket at the other end: both forms are looked
    // up, and the IPv4 table lists its ends in the mapped form already.
    return owner_from_table(rows, ours, theirs, sameUser);
}

ListenerOwner listener_owner(int port)
{
    const Endpoint any6; // "::", which takes IPv4 connections too
    for (const TcpTableRow &row : allRows(TCP_TABLE_OWNER_PID_LISTENER)) {
        if (row.local.port != port || row.pid <= 0)
            continue;
        if (!(row.local == ipv4_endpoint(htonl(INADDR_LOOPBACK), port) ||
              row.local == ipv4_endpoint(0, port) || row.local.address == any6.address))
            continue;
        const auto same = sameUser(row.pid);
        if (!same)
            return ListenerOwner::Unknown;
        return *same ? ListenerOwner::ThisUser : ListenerOwner::OtherUser;
    }
    return ListenerOwner::Nobody;
}

} // namespace tavik
