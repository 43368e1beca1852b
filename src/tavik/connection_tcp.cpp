/*
 * Carries a connection over TCP. A host binds, and a detached host thread accepts peers until one
 * passes the handshake. A client retries non-blocking connects until its deadline and then runs
 * the handshake. On success `_set_status` wraps the socket in a shared `SocketHandle` and starts a
 * sending thread and a receiving thread that each hold that handle, so the descriptor closes when
 * the last owner lets go. Outgoing packages are either written at once by the caller or queued and
 * written in batches by the sending thread under `_writeMutex`. The receiving thread cuts the
 * stream into packages for the context, and an error in either thread closes the connection
 * through `close_on_problem`.
 */
#include "tavik/connection_tcp.h"

#include "tavik/context.h"

#include "tavik/platform_socket.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace tavik
{

namespace
{

// Names given to the io threads; `runIoThread` also puts them before error reasons.
const char *SENDING = "tavik.SendingThread";
const char *RECEIVING = "tavik.ReceivingThread";
// Returned by both handshakes before any byte is exchanged with the peer.
const char *UNTRUSTED = "Handshake failed (peer belongs to another user).";

// A reason that ends an io thread.
struct StopReason {
    std::string text;
};

// Opening failure raises `SocketError`; both kernel buffer sizes are set only when
// `SOCKET_BUFFER_SIZE` is positive.
int newSocket()
{
    int fd = net::open_tcp();
    if (fd < 0)
        throw SocketError(net::error_text(net::last_error()));
    int size = SOCKET_BUFFER_SIZE;
    if (size > 0) {
        net::set_option(fd, SOL_SOCKET, SO_SNDBUF, size);
        net::set_option(fd, SOL_SOCKET, SO_RCVBUF, size);
    }
    return fd;
}

// IPv4 only; when the address lookup fails, `host` and `port` keep their previous values.
void addressOf(int fd, bool peer, std::string &host, int &port)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len)
                 : ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    if (r != 0)
        return;
    char buf[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    host = buf;
    port = ntohs(a.sin_port);
}

// Returns false when either address lookup fails, so an unreadable socket is not treated as
// connected to itself.
bool isSelfConnected(int fd)
{
    sockaddr_in self{}, peer{};
    socklen_t a = sizeof self, b = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&self), &a) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &b) != 0)
        return false;
    return self.sin_port == peer.sin_port && self.sin_addr.s_addr == peer.sin_addr.s_addr;
}

void setBlocking(int fd, bool blocking) { net::set_blocking(fd, blocking); }

void nameThread(const char *name) { sys::name_this_thread(name); }

} // namespace

// The descriptor is closed only here, when the last holder (the connection or an io thread)
// releases the handle.
SocketHandle::~SocketHandle()
{
    if (fd >= 0)
        net::close_socket(fd);
}

// --- handshake

std::string handshake_as_client(int sock, uint64_t ownId, uint64_t &otherId, long &otherPid)
{
    // Returns an empty string on success, otherwise the reason. The client sends its line first
    // and then waits up to 2 s for the host's reply.
    if (!peer_is_trusted(sock))
        return UNTRUSTED;
    send_all(sock, handshake_line(ownId, sys::current_pid()), false);
    auto answer = recv_all(sock, 2.0, true, MAX_HANDSHAKE_LINE);
    uint64_t id = 0;
    long pid = 0;
    // A missing reply (nullopt) is parsed as an empty string, which yields one of the failure
    // cases.
    switch (parse_handshake_line(answer.value_or(std::string()), id, pid)) {
    case HandshakeParse::TimedOut:
        return "Handshake timed out.";
    case HandshakeParse::NotTavik:
    case HandshakeParse::Failed:
        return "Handshake failed.";
    case HandshakeParse::Ok:
        break;
    }
    // The same id on both sides means this context reached its own host.
    if (id == ownId)
        return "Handshake failed (context cannot connect to self).";
    otherId = id;
    otherPid = pid;
    return std::string();
}

std::string handshake_as_host(int sock, uint64_t ownId, uint64_t &otherId, long &otherPid,
                              const std::string &key)
{
    // The host reads the optional key line, then the client's handshake line, and only then sends
    // its own line.
    if (!peer_is_trusted(sock))
        return UNTRUSTED;
    if (!key.empty()) {
        const auto line = recv_all(sock, 2.0, true, MAX_HANDSHAKE_LINE);
        // Both a timeout (nullopt) and an empty line count as timed out.
        if (!line || line->empty())
            return "Handshake timed out.";
        if (!same_secret(*line, key_line(key)))
            return "Handshake failed (wrong key).";
    }
    auto request = recv_all(sock, 2.0, true, MAX_HANDSHAKE_LINE);
    uint64_t id = 0;
    long pid = 0;
    switch (parse_handshake_line(request.value_or(std::string()), id, pid)) {
    case HandshakeParse::TimedOut:
        return "Handshake timed out.";
    case HandshakeParse::NotTavik:
        send_all(sock, "ERROR: this is Tavik.", false);
        return "Handshake failed.";
    case HandshakeParse::Failed:
        send_all(sock, "ERROR: could not parse id.", false);
        return "Handshake failed.";
    case HandshakeParse::Ok:
        break;
    }
    // The reply goes out before the self check, so a context that reaches itself fails on both
    // ends with the same reason.
    send_all(sock, handshake_line(ownId, sys::current_pid()), false);
    if (id == ownId)
        return "Handshake failed (context cannot connect to self).";
    otherId = id;
    otherPid = pid;
    return std::string();
}

// --- connection

TcpConnection::TcpConnection(const std::shared_ptr<Context> &context, const std::string &name)
    : Connection(context, name), _queue(OUTGOING_SLOW_DOWN, _queueMax, _discardMode, 1.0)
{
}

// Built with `make_shared` because `_bind` and `_set_status` call `shared_from_this()`, which
// throws for an object not owned by a `shared_ptr`.
TcpConnection::Ptr TcpConnection::create(const std::shared_ptr<Context> &context,
                                         const std::string &name)
{
    return std::make_shared<TcpConnection>(context, name);
}

TcpConnection::~TcpConnection()
{
    // Shutting down both directions wakes io threads blocked on the socket; closing the descriptor
    // is left to `SocketHandle`.
    if (_sock)
        net::shutdown_both(_sock->fd);
}

void TcpConnection::_bind(const std::string &host, int port, int max_tries)
{
    int fd = newSocket();
    net::reuse_address_unless_shared(fd);
    // A `max_tries` below 1 still makes one attempt.
    int tries = std::max(1, max_tries);
    int bound = -1;
    std::string lastError;
    // After failed attempt i the port rises by the integer part of sqrt(i + 1): start port plus
    // 0, 1, 2, 3, 5, 7, ... as the Python side tries them.
    int p = port;
    for (int i = 0; i < tries; p += static_cast<int>(std::sqrt(static_cast<double>(i + 1))), ++i) {
        sockaddr_in a;
        try {
            // A bad address closes the new socket before the error is rethrown.
            a = make_address(host, p);
        } catch (...) {
            net::close_socket(fd);
            throw;
        }
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            bound = p;
            break;
        }
        lastError = net::error_text(net::last_error());
    }
    if (bound < 0) {
        net::close_socket(fd);
        // With one try the raw socket error is raised; with more tries a summary names the count
        // and the start port (for 4 tries from 8000: ports 8000, 8001, 8002, 8003).
        if (tries == 1)
            throw SocketError(lastError);
        char buf[120];
        std::snprintf(buf, sizeof buf,
                      "Could not bind to any of the %i ports tried, starting with %i.", tries,
                      port);
        throw Error(buf);
    }
    // A backlog of 1 is enough, since only one peer is ever accepted.
    if (::listen(fd, 1) != 0) {
        std::string err = net::error_text(net::last_error());
        net::close_socket(fd);
        throw SocketError(err);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        // Waiting records only the local address (there is no peer yet) and starts no io threads.
        _set_status(STATUS_WAITING, fd);
    }
    auto self = std::static_pointer_cast<TcpConnection>(shared_from_this());
    // The detached thread holds `self`, which keeps the connection alive while it waits.
    std::thread([self, fd] { self->_host_thread(fd); }).detach();
}

void TcpConnection::_host_thread(int listenFd)
{
    nameThread("tavik.Host");
    auto ctx = _context.lock();
    uint64_t ownId = _id1;
    ctx.reset();
    // Waits of 0.25 s let a close (status leaves waiting) end the loop within that time.
    while (status() == STATUS_WAITING) {
        bool ready = false;
        try {
            ready = can_recv(listenFd, 0.25);
        } catch (const std::exception &) {
            break;
        }
        if (!ready)
            continue;
        int s = net::accept_connection(listenFd);
        if (s < 0) {
            const int err = net::last_error();
            // Interrupted, would-block and aborted accepts are retried; any other accept error
            // ends hosting.
            if (net::is_interrupted(err) || net::is_would_block(err) ||
                net::is_connection_aborted(err))
                continue;
            break;
        }
        // The connection was closed while accepting, so the new peer is dropped.
        if (status() != STATUS_WAITING) {
            net::close_socket(s);
            break;
        }
        net::set_option(s, IPPROTO_TCP, TCP_NODELAY, 1);
        uint64_t id2 = 0;
        long pid2 = 0;
        // The handshake runs on this thread, so a silent peer holds up further accepts for up to 2
        // s per line it is expected to send.
        std::string reason = handshake_as_host(s, ownId, id2, pid2, key());
        if (reason.empty()) {
            // Checked again under the lock, because a close may have happened during the
            // handshake.
            std::lock_guard<std::recursive_mutex> lock(_lock);
            if (status() != STATUS_WAITING) {
                net::close_socket(s);
                break;
            }
            _id2 = id2;
            _pid2 = pid2;
            // The listening socket closes once a peer is accepted, so one hosting connection
            // serves exactly one peer.
            net::close_socket(listenFd);
            listenFd = -1;
            _set_status(STATUS_HOSTING, s);
            return;
        }
        // A failed peer is dropped, and the loop waits for the next one.
        print_line("Tavik: Handshake failed: " + reason);
        net::close_socket(s);
    }
    if (listenFd >= 0)
        net::close_socket(listenFd);
}

void TcpConnection::_connect(const std::string &host, int port, double timeout)
{
    // The timeout is at least 10 ms. With 1.0 s, each attempt polls for the time left and failed
    // attempts are 10 ms apart.
    timeout = std::max(timeout, 0.01);
    sockaddr_in a = make_address(host, port);
    double deadline = now() + timeout;
    int fd = -1;
    std::string lastError = "timed out";
    for (;;) {
        // Each attempt uses a fresh socket, because a socket whose connect failed is closed.
        fd = newSocket();
        setBlocking(fd, false);
        int r = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        int error = r == 0 ? 0 : net::last_error();
        if (r != 0 && net::is_connect_pending(error)) {
            double left = std::max(0.0, deadline - now());
            int pr;
            do {
                // The wait in milliseconds is rounded down and then increased by one, so a nearly
                // spent deadline (0.0004 s left) still polls for 1 ms instead of 0.
                pr = net::poll_one(fd, POLLOUT, static_cast<int>(left * 1000) + 1);
            } while (pr < 0 && net::is_interrupted(net::last_error()));
            // Once the socket is writable, the pending socket error gives the outcome of the
            // connect; a poll that ends without readiness counts as timed out.
            const int err = pr > 0 ? net::pending_error(fd) : 0;
            if (pr > 0 && err == 0)
                r = 0;
            else
                error = pr > 0 ? err : net::timed_out_error();
        }
        if (r == 0 && isSelfConnected(fd)) {
            // A port nobody listens on can be picked as this socket's own local port, and the
            // socket then connects to itself: that is no peer.
            r = -1;
            error = net::refused_error();
        }
        if (r == 0)
            break;
        lastError = net::error_text(error);
        net::close_socket(fd);
        fd = -1;
        if (now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::duration<double>(timeout / 100));
        if (now() >= deadline)
            break;
    }
    if (fd < 0) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "Cannot connect to %s on %i: %s", host.c_str(), port,
                      lastError.c_str());
        throw Error(buf);
    }
    // The handshake and the io threads use blocking calls.
    setBlocking(fd, true);
    net::set_option(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    uint64_t id2 = 0;
    long pid2 = 0;
    std::string reason = handshake_as_client(fd, _id1, id2, pid2);
    // No io threads were started, so the status is set to closed directly and no `closed` signal
    // is emitted; the caller gets the handshake reason in the error.
    if (!reason.empty()) {
        net::close_socket(fd);
        {
            std::lock_guard<std::recursive_mutex> lock(_lock);
            _status = STATUS_CLOSED;
        }
        throw Error("Could not connect: " + reason);
    }
    std::lock_guard<std::recursive_mutex> lock(_lock);
    _id2 = id2;
    _pid2 = pid2;
    _set_status(STATUS_CONNECTED, fd);
}

// Closed shuts the socket down and drops the connection's handle, while the io threads keep their
// own copies until they end. Waiting records only the local address; hosting and connected also
// record the peer address and start both io threads. A `sock` of -1 leaves the addresses
// unchanged.
void TcpConnection::_set_status(int newStatus, int sock)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    if (newStatus == STATUS_CLOSED) {
        _status = STATUS_CLOSED;
        if (_sock) {
            net::shutdown_both(_sock->fd);
            _sock.reset();
        }
        return;
    }
    if (sock >= 0) {
        addressOf(sock, false, _hostname1, _port1);
        if (newStatus != STATUS_WAITING)
            addressOf(sock, true, _hostname2, _port2);
    }
    _status = newStatus;
    if (_verbose)
        print_line(std::string("Tavik: ") + tavik::status_name(newStatus) + " at " + _hostname1 +
                   ":" + std::to_string(_port1) + ".");
    if ((newStatus == STATUS_HOSTING || newStatus == STATUS_CONNECTED) && sock >= 0) {
        setBlocking(sock, true);
        _sock = std::make_shared<SocketHandle>(sock);
        auto self = std::static_pointer_cast<TcpConnection>(shared_from_this());
        auto handle = _sock;
        std::thread([self, handle] { self->_sending_thread(handle); }).detach();
        std::thread([self, handle] { self->_receiving_thread(handle); }).detach();
    }
}

// Returns at once when not connected. Otherwise it polls every 10 ms until the queue is empty or
// the connection ends, and raises once the deadline passes with packages still queued.
void TcpConnection::_flush(double timeout)
{
    if (!is_connected())
        return;
    _queue.push(make_heartbeat());
    double deadline = now() + timeout;
    while (is_connected() && !_queue.empty()) {
        if (now() > deadline)
            throw Error("Sending the packages timed out.");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TcpConnection::_send_package(const PackagePtr &package)
{
    // A package that comes alone or nearly so (request, reply, state change) is written at
    // once; packages that come in quick succession go through the queue, so that the sending thread
    // hands many of them to the socket in one call.
    double t = now();
    double previous = _lastSendCall.exchange(t);
    // A call within `DIRECT_WRITE_GAP` of the previous one adds one to the burst count; a slower
    // call resets it to 0. From `DIRECT_WRITE_BURST` on, packages are queued, and a failed direct
    // write also falls back to the queue.
    int burst = t - previous < DIRECT_WRITE_GAP ? ++_burst : (_burst = 0);
    if (burst < DIRECT_WRITE_BURST && _try_direct_write(package))
        return;
    _queue.push(package);
}

bool TcpConnection::_try_direct_write(const PackagePtr &package)
{
    // A direct write happens only when nothing is queued and nothing is half sent, so it never
    // overtakes earlier packages. The queue is checked again once the lock is held.
    if (!is_connected() || !_queue.empty())
        return false;
    // `try_to_lock` means the caller never waits for the sending thread; when the lock is busy the
    // package is queued instead.
    std::unique_lock<std::mutex> write(_writeMutex, std::try_to_lock);
    if (!write.owns_lock() || _partial || !_queue.empty())
        return false;
    std::shared_ptr<SocketHandle> sock;
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        sock = _sock;
    }
    if (!sock)
        return false;
    char header[HEADER_SIZE];
    package->write_header(header);
    IoSlice iov[2] = {io_slice(header, HEADER_SIZE),
                      io_slice(package->data.data(), package->data.size())};
    long n;
    do {
        n = net::send_slices(sock->fd, iov, package->data.empty() ? 1 : 2, true);
    } while (n < 0 && net::is_interrupted(net::last_error()));
    // With nothing written, the caller queues the whole package.
    if (n <= 0)
        return false; // would block, or an error the io threads will report
    _lastWrite = now();
    size_t total = HEADER_SIZE + package->data.size();
    size_t done = static_cast<size_t>(n);
    if (done == total)
        return true;
    // The rest goes out from the package itself, header and data never joined.
    _partial = package;
    _partialDone = done;
    write.unlock();
    // `_write_all` skips null entries, so this entry only wakes the sending thread.
    _queue.append(nullptr); // wakes the sending thread, which writes the rest first
    return true;
}

void TcpConnection::_inject_package(const PackagePtr &package)
{
    _queue.append(package);
}

// --- io threads

namespace
{

// Every way an io thread can fail becomes a `close_on_problem` call with a reason. Other
// exceptions are also printed to the original stderr. The outer catch swallows anything else,
// including errors thrown by the close itself.
template <class F> void runIoThread(Connection &conn, const char *threadName, F body)
{
    try {
        try {
            body();
        } catch (const StopReason &stop) {
            conn.close_on_problem(stop.text);
        } catch (const SocketError &e) {
            conn.close_on_problem(std::string(threadName) + ", Socket error. " + e.what());
        } catch (const std::exception &e) {
            conn.close_on_problem(std::string(threadName) + ", Error in io thread. " + e.what());
            print_original_stderr(std::string("Exception in ") + threadName + ".\n" + e.what() +
                                  "\n");
        }
    } catch (...) {
        // Nothing sensible is left to do (for example while the process exits).
    }
}

} // namespace

// Builds one slice list: first the rest of a half-sent package, then the header and data of each
// package. It then sends in a loop until every byte has gone out; send errors other than
// interruption raise `SocketError`.
void TcpConnection::_write_all(int fd, const std::vector<PackagePtr> &batch)
{
    // The headers are sized up front, so the pointers stored in the slices stay valid.
    std::vector<char> headers(batch.size() * HEADER_SIZE);
    std::vector<IoSlice> iov;
    iov.reserve(batch.size() * 2 + 1);
    char partialHeader[HEADER_SIZE];
    if (_partial) {
        _partial->write_header(partialHeader);
        if (_partialDone < HEADER_SIZE) {
            iov.push_back(io_slice(partialHeader + _partialDone, HEADER_SIZE - _partialDone));
            if (!_partial->data.empty())
                iov.push_back(io_slice(_partial->data.data(), _partial->data.size()));
        } else {
            // Only data remains: for example, when `_partialDone` is `HEADER_SIZE` + 10, sending
            // resumes at data offset 10.
            size_t off = _partialDone - HEADER_SIZE;
            iov.push_back(io_slice(_partial->data.data() + off, _partial->data.size() - off));
        }
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!batch[i])
            continue;
        batch[i]->write_header(&headers[i * HEADER_SIZE]);
        iov.push_back(io_slice(&headers[i * HEADER_SIZE], HEADER_SIZE));
        if (!batch[i]->data.empty())
            iov.push_back(io_slice(batch[i]->data.data(), batch[i]->data.size()));
    }
    size_t first = 0;
    while (first < iov.size()) {
        // Each call passes at most 1024 slices; the rest go out in later rounds of the loop.
        long n = net::send_slices(fd, &iov[first], std::min<size_t>(iov.size() - first, 1024));
        if (n < 0) {
            const int err = net::last_error();
            if (net::is_interrupted(err))
                continue;
            throw SocketError(net::error_text(err));
        }
        // Fully sent slices are skipped and the first unfinished one is advanced: with slices of 8
        // and 100 bytes and `n` = 50, the first is done and the second advances by 42.
        size_t left = static_cast<size_t>(n);
        while (first < iov.size() && left >= io_slice_size(iov[first])) {
            left -= io_slice_size(iov[first]);
            ++first;
        }
        if (left > 0)
            io_slice_advance(iov[first], left);
    }
    // The half-sent package is cleared only after every byte has been sent.
    _partial.reset();
    _partialDone = 0;
    _lastWrite = now();
}

void TcpConnection::_sending_thread(std::shared_ptr<SocketHandle> sock)
{
    nameThread(SENDING);
    runIoThread(*this, SENDING, [&] {
        std::vector<PackagePtr> batch;
        const size_t maxBatch = 256;
        // A heartbeat every 0.25 s keeps an idle link below the 0.5 s minimum timeout that the
        // other end watches for.
        const double heartbeat = TIMEOUT_MIN / 2;
        _lastWrite = now();
        for (;;) {
            std::this_thread::yield();
            batch.clear();
            {
                std::lock_guard<std::mutex> write(_writeMutex);
                // Packages are popped and written under the same mutex that direct writes try, so
                // the two never interleave bytes on the socket.
                _queue.pop_many(batch, maxBatch, NO_WAIT);
                if (!batch.empty() || _partial) {
                    _write_all(sock->fd, batch);
                    continue;
                }
            }
            double idle = now() - _lastWrite;
            // Waits only until the next heartbeat would be due.
            if (idle < heartbeat && _queue.wait_nonempty(heartbeat - idle)) {
                // Packages in the queue come in a burst (a lone one is written by its sender):
                // give the sender a moment to add more, so that one call carries many.
                if (_queue.len() < COALESCE_COUNT)
                    std::this_thread::sleep_for(std::chrono::microseconds(COALESCE_MICROS));
                continue;
            }
            // The wait ended without packages but before a heartbeat is due.
            if (now() - _lastWrite < heartbeat)
                continue;
            // Nothing went out for a while: prove that this end is alive.
            if (!is_connected())
                return;
            std::lock_guard<std::mutex> write(_writeMutex);
            batch.push_back(make_heartbeat());
            _write_all(sock->fd, batch);
        }
    });
}

// When the context is gone, the packages are dropped. Delivery errors are printed rather than
// thrown, so one bad batch does not end the receiving thread. The list is cleared in every case.
void TcpConnection::_deliver(std::vector<PackagePtr> &packages)
{
    if (packages.empty())
        return;
    auto ctx = _context.lock();
    if (ctx) {
        try {
            ctx->_recv_packages(packages,
                                std::static_pointer_cast<TcpConnection>(shared_from_this()));
        } catch (const std::exception &e) {
            print_line(std::string("Error depositing package in ReceivingThread.\n") +
                       getErrorMsg(e));
        }
    }
    packages.clear();
}

void TcpConnection::_receiving_thread(std::shared_ptr<SocketHandle> sock)
{
    nameThread(RECEIVING);
    runIoThread(*this, RECEIVING, [&] {
        const size_t bufSize = 256 * 1024;
        std::vector<char> buf(bufSize);
        size_t start = 0, end = 0;
        PackagePtr current;
        uint64_t currentLength = 0;
        bool timedOutFlag = false;
        auto self = shared_from_this();
        std::vector<PackagePtr> complete;
        for (;;) {
            // Cut every complete package out of the buffer.
            for (;;) {
                if (!current) {
                    if (end - start < HEADER_SIZE)
                        break;
                    auto p = std::make_shared<Package>();
                    uint64_t length = 0;
                    // Any complete packages are delivered before an unreadable header ends the
                    // connection.
                    if (Package::from_header(&buf[start], *p, length) !=
                        Package::HeaderStatus::Valid) {
                        _deliver(complete);
                        throw StopReason{"Lost track of the stream."};
                    }
                    start += HEADER_SIZE;
                    // A zero-length package with `source_seq` 1 is the other end closing; any
                    // other zero-length package is skipped.
                    if (length == 0) {
                        if (p->source_seq == 1) {
                            _deliver(complete);
                            throw StopReason{"Closed from other end."};
                        }
                        continue;
                    }
                    current = p;
                    currentLength = length;
                    // Grow with the data that actually arrives, never trusting the length.
                    current->data.reserve(
                        static_cast<size_t>(std::min<uint64_t>(length, 4u << 20)));
                }
                // Takes what the package still needs or what is buffered, whichever is smaller.
                size_t take = static_cast<size_t>(
                    std::min<uint64_t>(currentLength - current->data.size(), end - start));
                current->data.append(&buf[start], take);
                start += take;
                if (current->data.size() < currentLength)
                    break;
                complete.push_back(std::move(current));
                current.reset();
            }
            // Everything cut from this read goes to the context in one go.
            _deliver(complete);
            // An empty buffer is reset; the leftover (fewer than `HEADER_SIZE` bytes) is moved to
            // the front only when less than a header fits after `end`.
            if (start == end) {
                start = end = 0;
            } else if (start > 0 && bufSize - end < HEADER_SIZE) {
                std::memmove(&buf[0], &buf[start], end - start);
                end -= start;
                start = 0;
            }
            // Read what is there; wait (at most `timeout`) only when nothing is.
            long n = net::recv_bytes(sock->fd, &buf[end], bufSize - end, true);
            if (n > 0) {
                end += static_cast<size_t>(n);
                // Data after a reported silence is reported with (connection, false).
                if (timedOutFlag) {
                    timedOutFlag = false;
                    timedout.emit(self, false);
                }
                continue;
            }
            // A read of 0 bytes means the other end shut down its side.
            if (n == 0)
                throw StopReason{"Other end dropped the connection."};
            const int err = net::last_error();
            if (net::is_interrupted(err))
                continue;
            if (!net::is_would_block(err))
                throw SocketError(net::error_text(err));
            bool readable;
            try {
                // Waits up to the current `timeout()`, so a new value set with `set_timeout`
                // applies from the next wait.
                readable = can_recv(sock->fd, timeout());
            } catch (const SocketError &e) {
                throw SocketError(std::string("select(): ") + e.what());
            }
            // After a closed connection the thread ends quietly; otherwise `timedout` is emitted
            // once for each silent spell.
            if (!readable) {
                if (!is_connected())
                    return;
                if (!timedOutFlag) {
                    timedOutFlag = true;
                    timedout.emit(self, true);
                }
            }
        }
    });
}

} // namespace tavik
