#pragma once

#include "tavik/platform_socket.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tavik
{

struct Address {
    std::string protocol;
    std::string host;
    int port = 0;
};

// "[protocol://]host:port" where host may be localhost or publichost[N], and port a number,
// a name (its port hash) or name+offset.
Address split_address(const std::string &address);

// The IPv4 socket address of a dotted host address and port; raises Error when the host is not one.
sockaddr_in make_address(const std::string &host, int port);

// Readiness waits on one socket; an interrupted call is retried, other errors raise.
bool can_send(int sock, double timeout = 0.0);
bool can_recv(int sock, double timeout = 0.0);

// Sends the text (CR LF appended when missing) as UTF-8. Returns the bytes sent, -1 on error.
long send_all(int sock, std::string text, bool shutdown_after_sending = true);

// Collects bytes until the peer shuts down its sending side or, with end_at_crlf, until they
// end with CR LF (never reading past that line end); a timeout of 0 or less means practically none.
// At most `max_bytes` are collected (the rest is left unread), so a peer that never ends its line
// cannot exhaust memory. Returns nothing on a socket error. Undecodable UTF-8 bytes are dropped.
std::optional<std::string> recv_all(int sock, double timeout = -1, bool end_at_crlf = true,
                                    size_t max_bytes = 1 << 20);

// Writes one line (a line feed is added) to the standard output in one piece and flushes.
void print_line(const std::string &line);
// Writes to the standard error stream the process started with, past any capture of it.
void print_original_stderr(const std::string &text);

// The text of a caught error as the library reports it.
std::string getErrorMsg(const std::exception &e);

// Drops malformed UTF-8 sequences.
std::string utf8_clean(const std::string &bytes);

// --- handshake lines

// "TAVIK!" + 16 hex digits of the id + "." + the process id + CR LF.
std::string handshake_line(uint64_t id, long pid);

enum class HandshakeParse { Ok, Failed, NotTavik, TimedOut };
// Reads a received handshake line (as recv_all returned it; empty means nothing arrived).
HandshakeParse parse_handshake_line(const std::string &line, uint64_t &id, long &pid);

// Longest handshake line accepted; longer ones fail instead of being collected further.
constexpr size_t MAX_HANDSHAKE_LINE = 256;
// The line that precedes the handshake towards a host that requires a key.
std::string key_line(const std::string &key);
// Equal texts, compared in a time that does not tell where they differ.
bool same_secret(const std::string &a, const std::string &b);

// --- owners of local sockets, from the texts of Linux's socket tables (tcp and tcp6 under
// the process file system); the texts can be read and searched on every system

// The text of a socket table; empty when it cannot be read.
std::string read_socket_table(const char *path);
// The "ADDR:PORT" form of an IPv4 address (network byte order) and port in the tcp table.
std::string proc_net_tcp_address(uint32_t addr_network_order, int port);
// The same for an IPv6 address in the tcp6 table.
std::string proc_net_tcp6_address(const in6_addr &addr, int port);
// Finds the uid of the socket whose local address is `local` and remote address is `remote`
// (both in the form above) in the text of a socket table. Entries that tell no owner (a
// socket its process has closed) are passed over.
std::optional<uid_t> proc_net_tcp_find_uid(const std::string &table, const std::string &local,
                                           const std::string &remote);
// The owner of the other end of a connected TCP socket, looked up in the texts of the two
// tables; nothing when the other end is not listed there (another machine, a closed socket).
std::optional<uid_t> socket_peer_uid(int sock, const std::string &tcp, const std::string &tcp6);
#ifdef __linux__
// The same with the system's tables.
std::optional<uid_t> socket_peer_uid(int sock);
// The owner of a socket listening at 127.0.0.1 (or any address) on `port`; nothing when none
// is listed.
std::optional<uid_t> listener_uid(int port);
#endif
// True only when the other end is known to belong to this process's user. An owner that
// cannot be told is refused as well, with a log line (see peer_owner.h).
bool peer_is_trusted(int sock);

} // namespace tavik
