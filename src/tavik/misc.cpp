/*
 * Turns address text into a protocol, host and port, builds IPv4 socket addresses, and moves CR
 * LF-terminated lines over sockets with poll-bounded waits. Received text passes through
 * utf8_clean, and the handshake and key lines share the "TAVIK" prefix and the CR LF ending that
 * recv_all can stop at. The peer-owner lookup works on the text of the kernel's tcp and tcp6
 * socket tables, which read_socket_table loads and socket_peer_uid searches by the connection's
 * two ends. print_line serialises output from all threads through one never-freed mutex.
 */
#include "tavik/misc.h"

#include "tavik/core.h"
#include "tavik/errors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <netdb.h>
#include <unistd.h>
#endif

namespace tavik
{

namespace
{

// Only ASCII A-Z are changed, byte by byte and without the locale, so bytes of other scripts pass
// through as they are.
std::string lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An empty string counts as non-numeric, so an empty port such as "host:" falls through to
// port_hash("").
bool allDigits(const std::string &s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A string made only of whitespace trims to empty.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(b, e - b + 1);
}

// Decimal port text; values too long to be a port become 1 << 20 so the range check fires.
long parsePort(const std::string &s)
{
    // The same helper parses the publichost index, so "publichost12345678" becomes index 1048576
    // and fails the index check. Seven digits can never overflow stol.
    if (s.size() > 7)
        return 1 << 20;
    return std::stol(s);
}

// Lists the IPv4 addresses the machine's own host name resolves to, in resolver order and without
// duplicates. If the name or its lookup fails, the list is empty.
std::vector<std::string> publicAddresses()
{
    std::vector<std::string> out;
    net::startup();
    char name[256] = {0};
    // Passing one byte less than the buffer keeps its last zero, so the name is always terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0)
        return out;
    for (addrinfo *p = res; p; p = p->ai_next) {
        char buf[INET_ADDRSTRLEN];
        auto *sin = reinterpret_cast<sockaddr_in *>(p->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) {
            std::string a = buf;
            bool seen = false;
            // Duplicates are found by a linear scan that keeps the first occurrence, so a
            // publichost index keeps pointing at the same address.
            for (auto &o : out)
                seen = seen || o == a;
            if (!seen)
                out.push_back(a);
        }
    }
    freeaddrinfo(res);
    return out;
}

double nowSeconds()
{
    using namespace std::chrono;
    // A steady clock, so deadlines are not moved by changes of the wall clock.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool waitReady(int sock, short events, double timeout)
{
    // A negative timeout becomes a single non-blocking poll.
    double deadline = nowSeconds() + std::max(0.0, timeout);
    for (;;) {
        double left = deadline - nowSeconds();
        // Rounds the remaining time up to whole milliseconds (1.5 ms left gives 2 ms), so a short
        // wait never becomes a zero-timeout poll.
        int ms = left > 0 ? static_cast<int>(left * 1000 + 0.999) : 0;
        int r = net::poll_one(sock, events, ms);
        if (r < 0) {
            const int err = net::last_error();
            // After an interrupted poll the wait is recomputed against the same deadline, so
            // retries do not extend the total wait.
            if (net::is_interrupted(err))
                continue;
            throw SocketError(net::error_text(err));
        }
        // False means the timeout passed with the socket still not ready.
        return r > 0;
    }
}

} // namespace

Address split_address(const std::string &address)
{
    Address a;
    std::string rest = address;
    size_t sep = address.rfind("://");
    if (sep != std::string::npos) {
        a.protocol = lower(address.substr(0, sep));
        rest = address.substr(sep + 3);
    }
    if (a.protocol.empty())
        a.protocol = "tcp";
    // The host ends at the first colon, so an empty host (":80") is accepted and a host cannot
    // contain a colon.
    size_t colon = rest.find(':');
    if (colon == std::string::npos)
        throw Error("Address should be in format 'host:port'.");
    std::string host = rest.substr(0, colon);
    std::string portText = rest.substr(colon + 1);
    std::string lhost = lower(host);
    if (lhost == "localhost") {
        host = "127.0.0.1";
    } else if (lhost.compare(0, 10, "publichost") == 0 &&
               (lhost.size() == 10 || allDigits(lhost.substr(10)))) {
        long index = lhost.size() == 10 ? 0 : parsePort(lhost.substr(10));
        auto addrs = publicAddresses();
        if (index < 0 || index >= static_cast<long>(addrs.size())) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "Invalid index (%li) in public host addresses.", index);
            throw Error(buf);
        }
        host = addrs[static_cast<size_t>(index)];
    }
    long port;
    // Three port forms: all digits, "name+offset" giving port_hash(name) plus offset, or any other
    // text given to port_hash whole. "foo+3" is port_hash("foo") + 3.
    if (allDigits(portText)) {
        port = parsePort(portText);
    } else {
        size_t plus = portText.find('+');
        if (plus != std::string::npos) {
            std::string offset = portText.substr(plus + 1);
            if (!allDigits(offset))
                throw Error("Invalid offset in address");
            port = port_hash(portText.substr(0, plus)) + parsePort(offset);
        } else {
            port = port_hash(portText);
        }
    }
    // Only the upper bound is checked here.
    if (port >= 65536)
        throw Error("The port must be in the range [0, 2^16>.");
    a.host = host;
    a.port = static_cast<int>(port);
    return a;
}

sockaddr_in make_address(const std::string &host, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // Only dotted IPv4 text is accepted; host names are not resolved and throw.
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1)
        throw Error("Invalid host address: " + host);
    return a;
}

bool can_send(int sock, double timeout)
{
    return waitReady(sock, POLLOUT, timeout);
}

bool can_recv(int sock, double timeout)
{
    return waitReady(sock, POLLIN, timeout);
}

long send_all(int sock, std::string text, bool shutdown_after_sending)
{
    // Every message ends in CR LF: "abc" is sent as five bytes, "abc\r\n" unchanged, and an empty
    // text as "\r\n" alone.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        text += "\r\n";
    size_t sent = 0;
    while (sent < text.size()) {
        // Partial sends loop until everything is out. An error other than an interrupt returns -1
        // without shutting down the sending side.
        long n = net::send_bytes(sock, text.data() + sent, text.size() - sent);
        if (n < 0) {
            if (net::is_interrupted(net::last_error()))
                continue;
            return -1;
        }
        sent += static_cast<size_t>(n);
    }
    if (shutdown_after_sending)
        net::shutdown_sending(sock);
    return static_cast<long>(sent);
}

std::optional<std::string> recv_all(int sock, double timeout, bool end_at_crlf, size_t max_bytes)
{
    // A timeout of zero or less means about 2^32 seconds, in effect no limit.
    if (timeout <= 0)
        timeout = 4294967296.0;
    double deadline = nowSeconds() + timeout;
    std::string bytes;
    char buf[8192];
    // Stops at max_bytes, at a line end when end_at_crlf is set, when the peer closes, or at the
    // deadline. It returns what was gathered, or nullopt on a socket error.
    while (bytes.size() < max_bytes) {
        size_t want = std::min(sizeof buf, max_bytes - bytes.size());
        // Ending at CR LF must not consume what follows the line (the stream may go on with
        // packages): peek, then take exactly up to the line end.
        long n = net::recv_bytes(sock, buf, want, true, end_at_crlf);
        if (n > 0 && end_at_crlf) {
            size_t take = static_cast<size_t>(n);
            bool done = false;
            // Handles a CR that ended the previous chunk with its LF first in this one. Otherwise,
            // peeking "ab\r\ncd" gives take 4, leaving "cd" in the socket.
            if (!bytes.empty() && bytes.back() == '\r' && buf[0] == '\n') {
                take = 1;
                done = true;
            } else {
                for (size_t i = 0; i + 1 < static_cast<size_t>(n); ++i) {
                    if (buf[i] == '\r' && buf[i + 1] == '\n') {
                        take = i + 2;
                        done = true;
                        break;
                    }
                }
            }
            // Takes exactly the peeked line part. With no CR LF in the peek, take is the whole
            // peek and reading goes on.
            n = net::recv_bytes(sock, buf, take, true);
            if (n > 0) {
                bytes.append(buf, static_cast<size_t>(n));
                // A short read leaves the rest of the line for the next pass instead of ending
                // early.
                if (done && static_cast<size_t>(n) == take)
                    break;
                continue;
            }
        } else if (n > 0) {
            bytes.append(buf, static_cast<size_t>(n));
            continue;
        }
        // Zero bytes means the peer closed, and the text so far is returned.
        if (n == 0)
            break;
        const int err = net::last_error();
        if (net::is_interrupted(err))
            continue;
        if (!net::is_would_block(err))
            return std::nullopt;
        if (nowSeconds() >= deadline)
            break;
        // Nothing ready: wait for input (at most 10 ms at a time) and check the deadline.
        net::poll_one(sock, POLLIN, 10);
    }
    // Malformed UTF-8 bytes are dropped, so the result can be shorter than what was received.
    return utf8_clean(bytes);
}

void print_line(const std::string &line)
{
    // Never destroyed: io threads may still print while the process exits.
    static std::mutex *m = new std::mutex;
    // One lock for all threads keeps lines whole rather than interleaved.
    std::lock_guard<std::mutex> lock(*m);
    // Through the C++ stream, which the host program may capture into its log.
    std::cout << line << std::endl;
}

void print_original_stderr(const std::string &text)
{
    sys::write_original_stderr(text.data(), text.size());
}

std::string getErrorMsg(const std::exception &e)
{
    return e.what();
}

// Keeps well-formed UTF-8 and drops bad bytes one at a time, so the byte after a bad lead is
// examined again. "\xC3\xA9" decodes to 0xE9, which is at least 0x80, and is kept. "\xC0\x80"
// decodes to 0, an overlong form, so both bytes go.
std::string utf8_clean(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The count of continuation bytes comes from the lead byte: 110xxxxx is 1, 1110xxxx is 2,
        // 11110xxx is 3. Continuation bytes and 0xF8 and above get -1 and are dropped.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n == 0) {
            out += s[i++];
            continue;
        }
        // A sequence cut short by the end of the text is dropped.
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            ++i;
            continue;
        }
        bool ok = true;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1f) : n == 2 ? (c & 0x0f) : (c & 0x07);
        for (int k = 1; k <= n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3f);
        }
        // Overlong forms, surrogates and values above the Unicode range are malformed too.
        static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && (cp < minimum[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)))
            ok = false;
        if (ok) {
            out.append(s, i, static_cast<size_t>(n) + 1);
            i += n + 1;
        } else {
            ++i;
        }
    }
    return out;
}

std::string key_line(const std::string &key)
{
    return "TAVIK-KEY!" + key + "\r\n";
}

bool same_secret(const std::string &a, const std::string &b)
{
    // The loop covers every shared byte whatever the first difference, and a length mismatch alone
    // makes the result false ("ab" against "abc").
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string handshake_line(uint64_t id, long pid)
{
    return "TAVIK!" + hex16(id) + "." + std::to_string(pid) + "\r\n";
}

HandshakeParse parse_handshake_line(const std::string &line, uint64_t &id, long &pid)
{
    // An empty line is reported as a timeout, not as a malformed reply.
    if (line.empty())
        return HandshakeParse::TimedOut;
    if (line.compare(0, 6, "TAVIK!") != 0)
        return HandshakeParse::NotTavik;
    std::string rest = line.substr(6);
    size_t dot = rest.find('.');
    if (dot == std::string::npos)
        return HandshakeParse::Failed;
    std::string idText = trim(rest.substr(0, dot));
    std::string pidText = trim(rest.substr(dot + 1));
    // Sixteen hex digits always fit 64 bits, so the shift cannot lose digits. Trimming lets spaces
    // and the trailing CR LF surround fields: "TAVIK!00ff.123\r\n" gives id 255 and pid 123. id
    // and pid are only written on Ok.
    if (idText.empty() || idText.size() > 16 || pidText.empty() || pidText.size() > 18)
        return HandshakeParse::Failed;
    uint64_t v = 0;
    for (char c : idText) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0)
            return HandshakeParse::Failed;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    if (!allDigits(pidText))
        return HandshakeParse::Failed;
    id = v;
    pid = std::stol(pidText);
    return HandshakeParse::Ok;
}

std::string proc_net_tcp_address(uint32_t addr_network_order, int port)
{
    // The kernel prints the address as the 32-bit number in the machine's own byte order.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08X:%04X", static_cast<unsigned>(addr_network_order),
                  static_cast<unsigned>(port));
    return buf;
}

std::string proc_net_tcp6_address(const in6_addr &addr, int port)
{
    // Four 32-bit words, each printed in the machine's own byte order.
    uint32_t words[4];
    std::memcpy(words, addr.s6_addr, sizeof words);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08X%08X%08X%08X:%04X", static_cast<unsigned>(words[0]),
                  static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]),
                  static_cast<unsigned>(words[3]), static_cast<unsigned>(port));
    return buf;
}

std::optional<uid_t> proc_net_tcp_find_uid(const std::string &table, const std::string &local,
                                           const std::string &remote)
{
    // First match wins. The header line is skipped because its first field lacks the trailing
    // colon, and lines with fewer than ten fields are skipped too.
    std::istringstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string sl, loc, rem, st, queues, tr, retr, uid, timeout, inode;
        if (!(fields >> sl >> loc >> rem >> st >> queues >> tr >> retr >> uid >> timeout >> inode))
            continue;
        if (sl.empty() || sl.back() != ':' || loc != local || rem != remote || !allDigits(uid))
            continue;
        // A socket nobody holds any more (closed by its owner, or the remnant of a closed
        // connection, which is listed as root's) shows the inode 0 and says nothing of who
        // is there. Only a connection still waiting to be accepted (established or half
        // open) has no inode while it carries its listener's owner.
        const bool held = allDigits(inode) && inode != "0";
        // States 01 and 03 are the only ones kept without an inode.
        if (!held && st != "01" && st != "03")
            continue;
        return static_cast<uid_t>(std::stoul(uid));
    }
    return std::nullopt;
}

namespace
{

// One end of a connection in the forms of both tables; `v4` is empty for an IPv6 address
// that no IPv4 socket can have.
struct TableForms {
    std::string v4, v6;
};

// An IPv4 end also gets its ::ffff:a.b.c.d mapped form for the tcp6 table. An IPv4-mapped IPv6 end
// also gets a v4 form. Any other family gives nullopt.
std::optional<TableForms> tableForms(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(a);
        in6_addr mapped{};
        mapped.s6_addr[10] = mapped.s6_addr[11] = 0xff;
        std::memcpy(&mapped.s6_addr[12], &in.sin_addr.s_addr, 4);
        const int port = ntohs(in.sin_port);
        return TableForms{proc_net_tcp_address(in.sin_addr.s_addr, port),
                          proc_net_tcp6_address(mapped, port)};
    }
    if (a.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(a);
        const int port = ntohs(in6.sin6_port);
        TableForms forms{std::string(), proc_net_tcp6_address(in6.sin6_addr, port)};
        if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
            uint32_t v4;
            std::memcpy(&v4, &in6.sin6_addr.s6_addr[12], 4);
            forms.v4 = proc_net_tcp_address(v4, port);
        }
        return forms;
    }
    return std::nullopt;
}

} // namespace

std::optional<uid_t> socket_peer_uid(int sock, const std::string &tcp, const std::string &tcp6)
{
    sockaddr_storage self{}, peer{};
    socklen_t len = sizeof self;
    if (getsockname(sock, reinterpret_cast<sockaddr *>(&self), &len) != 0)
        return std::nullopt;
    len = sizeof peer;
    if (getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) != 0)
        return std::nullopt;
    // The table texts are passed in. Nullopt comes back when either name lookup fails, an end has
    // another family, or neither table lists the connection.
    const auto ours = tableForms(self), theirs = tableForms(peer);
    if (!ours || !theirs)
        return std::nullopt;
    // The other end's socket is listed with its own address as local and ours as remote. An
    // IPv4 connection may have an IPv6 socket at the other end, listed with mapped addresses.
    if (!ours->v4.empty() && !theirs->v4.empty()) {
        if (auto uid = proc_net_tcp_find_uid(tcp, theirs->v4, ours->v4))
            return uid;
    }
    return proc_net_tcp_find_uid(tcp6, theirs->v6, ours->v6);
}

std::string read_socket_table(const char *path)
{
    std::ifstream f(path);
    // A missing or unreadable table gives empty text, which matches no connection.
    if (!f)
        return std::string();
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

} // namespace tavik
