#pragma once

#include "tavik/connection.h"
#include "tavik/queues.h"

#include <memory>
#include <string>

namespace tavik
{

// Closes its descriptor when the last user lets go, so a thread that still uses a socket
// never sees its number reused by another file.
struct SocketHandle {
    explicit SocketHandle(int fd_) : fd(fd_) {}
    ~SocketHandle();
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;
    int fd;
};

// A connection over one TCP stream: the handshake, a host thread while waiting, and a
// sending thread (which also sends heartbeats) and a receiving thread while connected.
class TcpConnection : public Connection
{
public:
    using Ptr = std::shared_ptr<TcpConnection>;
    static Ptr create(const std::shared_ptr<Context> &context, const std::string &name = "");
    ~TcpConnection() override;

    void _bind(const std::string &host, int port, int max_tries = 1) override;
    void _connect(const std::string &host, int port, double timeout = 1.0) override;
    void _flush(double timeout) override;
    void _send_package(const PackagePtr &package) override;
    void _inject_package(const PackagePtr &package) override;

    size_t queued() const { return _queue.len(); }

    TcpConnection(const std::shared_ptr<Context> &context, const std::string &name);

protected:
    void _set_status(int status, int sock = -1) override;

private:
    void _host_thread(int listenFd);
    void _sending_thread(std::shared_ptr<SocketHandle> sock);
    void _receiving_thread(std::shared_ptr<SocketHandle> sock);
    void _deliver(std::vector<PackagePtr> &packages);

    // Writes a batch completely (blocking); returns false when there was nothing to write.
    void _write_all(int fd, const std::vector<PackagePtr> &batch);
    bool _try_direct_write(const PackagePtr &package);

    std::shared_ptr<SocketHandle> _sock;
    TinyPackageQueue<PackagePtr> _queue;
    // Held while bytes go to the socket, so that packages leave in the order they were sent:
    // by the sending thread for a batch, or by a sender that finds the queue empty and writes
    // its package at once (saving the hand-over to the sending thread). What such a write
    // could not place without waiting is left in `_partial` for the sending thread.
    std::mutex _writeMutex;
    PackagePtr _partial;
    size_t _partialDone = 0; // bytes of its header and data already sent
    std::atomic<double> _lastWrite{0.0};
    std::atomic<double> _lastSendCall{0.0};
    // Seconds since the previous send below which a package is queued rather than written.
    static constexpr double DIRECT_WRITE_GAP = 50e-6;
    // Packages within that gap of each other that are still written at once.
    static constexpr int DIRECT_WRITE_BURST = 3;
    std::atomic<int> _burst{0};
    static constexpr size_t COALESCE_COUNT = 32;
    static constexpr int COALESCE_MICROS = 50;
};

// Queued packages from which a sender is slowed down (up to 1 s per package).
constexpr size_t OUTGOING_SLOW_DOWN = 1024;

// Socket size of both buffers, as every Tavik peer sets it.
constexpr int SOCKET_BUFFER_SIZE = 1 << 20;

// Shakes hands on a connected socket; returns an empty text on success, else the reason.
std::string handshake_as_client(int sock, uint64_t ownId, uint64_t &otherId, long &otherPid);
// A host with a `key` first reads the peer's key line and refuses any other.
std::string handshake_as_host(int sock, uint64_t ownId, uint64_t &otherId, long &otherPid,
                              const std::string &key = std::string());

} // namespace tavik
