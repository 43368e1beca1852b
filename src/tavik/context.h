#pragma once

#include "tavik/connection_tcp.h"
#include "tavik/core.h"
#include "tavik/queues.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tavik
{

class BaseChannel;

// One node of a Tavik network: owns connections to contexts in other processes, numbers the
// packages its channels send, routes arriving packages to its channels and on to its other
// connections (each (source, number) pair is accepted once, so packages never loop), and
// keeps packages sent while no connection is alive until the first one is made.
class Context : public std::enable_shared_from_this<Context>
{
public:
    using Ptr = std::shared_ptr<Context>;
    using QueueParams = std::pair<size_t, std::string>;

    static Ptr create(bool verbose = false, QueueParams queue_params = {10000, "old"});
    Context(bool verbose, QueueParams queue_params);
    virtual ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    uint64_t id() const { return _id; }
    bool verbose() const { return _verbose; }
    const QueueParams &queue_params() const { return _queueParams; }

    // Listens for one other context; the bound port is the connection's port1().
    Connection::Ptr bind(const std::string &address, int max_tries = 1,
                         const std::string &name = "");
    // Connects to a context that listens; failures are raised.
    Connection::Ptr connect(const std::string &address, double timeout = 1.0,
                            const std::string &name = "");

    ConnectionCollection connections();     // connected ones (drops the dead from the list)
    ConnectionCollection connections_all(); // waiting or connected
    size_t connection_count();

    bool flush(double timeout = 5.0);
    void close();
    void close_channels();

    // For channels.
    void _register_sending_channel(const std::shared_ptr<BaseChannel> &channel, uint64_t slot,
                                   const std::string &slotName);
    void _register_receiving_channel(const std::shared_ptr<BaseChannel> &channel, uint64_t slot,
                                     const std::string &slotName);
    void _unregister_channel(const BaseChannel *channel);
    void _send_package(const PackagePtr &package);
    // For connections.
    void _recv_package(const PackagePtr &package, const Connection::Ptr &from);
    // Packages that arrived together on one connection, handled in order under one lock.
    void _recv_packages(const std::vector<PackagePtr> &packages, const Connection::Ptr &from);

    size_t _startup_queue_length() const { return _startupQueue.len(); }

private:
    void _add_connection(const Connection::Ptr &conn);
    // Drops connections that have closed.
    void _clean();
    void _context_message(const PackagePtr &package);
    // Routes one package; deposits for channels are collected in `deposits`.
    void
    _route(const PackagePtr &package, const Connection::Ptr &from,
           std::vector<std::pair<std::shared_ptr<BaseChannel>, std::vector<PackagePtr>>> &deposits);
    std::vector<std::shared_ptr<BaseChannel>> _channels();

    uint64_t _id;
    bool _verbose;
    QueueParams _queueParams;
    mutable std::recursive_mutex _lock;
    std::vector<Connection::Ptr> _connections;
    std::map<uint64_t, std::weak_ptr<BaseChannel>> _sending;
    std::map<uint64_t, std::weak_ptr<BaseChannel>> _receiving;
    PackageQueue<PackagePtr> _startupQueue;
    uint64_t _sendCounter = 0;
    uint64_t _recvCounter = 0;
    std::map<uint64_t, uint64_t> _sourceMap;
    uint64_t *_lastSource = nullptr; // map entries stay where they are
    uint64_t _lastSourceId = 0;
};

} // namespace tavik
