#pragma once
// Windows test programs run under Wine here, whose TCP tables name no owning process: every
// peer's owner is unknown, and the library rightly refuses them all. So that the tests of
// connections can run, a peer that the table lists at the other end of the connection counts
// as this user's there (all peers of these tests are this process or its user's). Outside
// Wine nothing is replaced and the real check runs.

#ifdef _WIN32

#include "tavik/peer_owner.h"

#include <windows.h>

namespace ruva_test
{

inline bool runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

inline tavik::PeerOwner listedPeerOwner(int sock)
{
    const tavik::PeerOwner real = tavik::peer_owner(sock);
    if (real != tavik::PeerOwner::Unknown)
        return real;
    tavik::Endpoint ours, theirs;
    if (!tavik::socket_endpoints(sock, ours, theirs))
        return real;
    for (const tavik::TcpTableRow &row : tavik::tcp_table_rows())
        if (row.local == theirs && row.remote == ours)
            return tavik::PeerOwner::ThisUser;
    return real;
}

inline const bool wineOwnerInstalled = [] {
    if (runsUnderWine())
        tavik::replace_owner_lookup(listedPeerOwner);
    return true;
}();

} // namespace ruva_test

#endif
