#pragma once

#include "tavik/core.h"
#include "tavik/events.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavik
{

class Context;

enum Status : int {
    STATUS_CLOSED = 0,
    STATUS_CLOSING = 1,
    STATUS_WAITING = 2,
    STATUS_HOSTING = 3,
    STATUS_CONNECTED = 4,
};
const char *status_name(int status);

// Seconds without incoming bytes before `timedout` reports; also the smallest allowed value.
constexpr double TIMEOUT_MIN = 0.5;

// One persistent stream between two contexts. Connections are used once: after closing, a
// new one is made. `timedout` is emitted with (connection, true) when the other end has been
// silent for `timeout` seconds and with (connection, false) when data flows again; `closed`
// is emitted once with (connection, reason). Handlers run on the event-processing thread.
class Connection : public std::enable_shared_from_this<Connection>
{
public:
    using Ptr = std::shared_ptr<Connection>;

    Connection(const std::shared_ptr<Context> &context, const std::string &name);
    virtual ~Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Signal<Ptr, bool> timedout{"timedout"};
    Signal<Ptr, std::string> closed{"closed"};

    std::string name() const;
    void set_name(const std::string &name);
    std::string hostname1() const;
    int port1() const;
    std::string hostname2() const;
    int port2() const;
    uint64_t id1() const { return _id1; }
    uint64_t id2() const;
    long pid1() const;
    long pid2() const;
    double timeout() const { return _timeout.load(); }
    void set_timeout(double timeout);
    // A host with a key lets in only a peer whose first line is "TAVIK-KEY!{key}": a peer
    // that reaches the port through a forward (whose owner is the forwarding process) proves
    // this way that it was started by us. Set before the peer can connect.
    void set_key(const std::string &key);
    std::string key() const;

    int status() const { return _status.load(); }
    std::string status_name() const { return tavik::status_name(status()); }
    bool is_alive() const { return status() >= STATUS_WAITING; }
    bool is_connected() const { return status() >= STATUS_HOSTING; }
    bool is_waiting() const { return status() == STATUS_WAITING; }

    void close(const std::string &reason = "Closed on command.");
    void close_on_problem(const std::string &reason = "Unspecified problem");
    // Waits until the queued packages have been handed to the socket; raises
    // "Sending the packages timed out." when that takes longer than `timeout` seconds.
    void flush(double timeout = 3.0);

    // Used by the context.
    virtual void _bind(const std::string &host, int port, int max_tries = 1) = 0;
    virtual void _connect(const std::string &host, int port, double timeout = 1.0) = 0;
    virtual void _flush(double timeout) = 0;
    virtual void _send_package(const PackagePtr &package) = 0;
    virtual void _inject_package(const PackagePtr &package) = 0;

protected:
    virtual void _set_status(int status, int sock = -1) = 0;
    void _general_close(const std::string &reason);

    std::weak_ptr<Context> _context;
    bool _verbose = false;
    size_t _queueMax = 10000;
    std::string _discardMode = "old";
    mutable std::recursive_mutex _lock;
    std::atomic<int> _status{STATUS_CLOSED};
    std::atomic<double> _timeout{TIMEOUT_MIN};
    std::string _name;
    std::string _hostname1, _hostname2;
    int _port1 = 0, _port2 = 0;
    uint64_t _id1 = 0, _id2 = 0;
    long _pid2 = 0;
    std::string _key;
};

// A list of connections that can also be looked up by name.
class ConnectionCollection : public std::vector<Connection::Ptr>
{
public:
    using std::vector<Connection::Ptr>::vector;
    using std::vector<Connection::Ptr>::operator[];
    Connection::Ptr operator[](const std::string &name) const;
};

} // namespace tavik
