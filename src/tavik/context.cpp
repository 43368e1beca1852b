/*
 * Implements the context: making TCP connections by bind or connect, keeping the list of
 * connections, registering channels by slot, and routing packages. Each outgoing package gets the
 * next send number and goes to every alive connection. When none is alive it goes to the startup
 * queue, which is drained into the next connection added. Incoming batches are routed under the
 * recursive lock: a per-source map of the highest accepted number drops duplicates, and each
 * package is forwarded to the other connections, deposited into per-channel runs in arrival order,
 * or both.
 */
#include "tavik/context.h"

#include "tavik/channels/channels_base.h"
#include "tavik/misc.h"

#include <algorithm>
#include <set>

namespace tavik
{

Context::Ptr Context::create(bool verbose, QueueParams queue_params)
{
    return std::make_shared<Context>(verbose, std::move(queue_params));
}

Context::Context(bool verbose, QueueParams queue_params)
    : _id(UID().get_int()), _verbose(verbose), _queueParams(std::move(queue_params)),
      _startupQueue(_queueParams.first, _queueParams.second)
{
}

Context::~Context()
{
    // The list is swapped out under the lock and the connections are closed after it is released,
    // so closing runs without holding the context's lock.
    std::vector<Connection::Ptr> conns;
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        conns.swap(_connections);
    }
    for (auto &c : conns)
        c->close("Closed by the context.");
}

void Context::_add_connection(const Connection::Ptr &conn)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    // Packages sent while no connection was alive go into this connection before it joins the
    // list; since _send_package needs the same lock, no later package can overtake them.
    PackagePtr p;
    while (_startupQueue.try_pop(p, NO_WAIT))
        conn->_inject_package(p);
    _connections.push_back(conn);
}

void Context::_clean()
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    _connections.erase(std::remove_if(_connections.begin(), _connections.end(),
                                      [](const Connection::Ptr &c) { return !c->is_alive(); }),
                       _connections.end());
}

Connection::Ptr Context::bind(const std::string &address, int max_tries, const std::string &name)
{
    // Dropping dead connections here keeps the list from growing with every bind or connect.
    _clean();
    Address a = split_address(address);
    auto conn = TcpConnection::create(shared_from_this(), name);
    conn->_bind(a.host, a.port, max_tries);
    _add_connection(conn);
    return conn;
}

Connection::Ptr Context::connect(const std::string &address, double timeout,
                                 const std::string &name)
{
    _clean();
    Address a = split_address(address);
    auto conn = TcpConnection::create(shared_from_this(), name);
    conn->_connect(a.host, a.port, timeout);
    _add_connection(conn);
    // The announcement has dest_id 0, so every receiving context delivers it to itself and passes
    // it on; each one then lets its channels react to the newcomer.
    _send_package(std::make_shared<Package>("NEW_CONNECTION", SLOT_CONTEXT, _id, 0, 0, 0));
    return conn;
}

ConnectionCollection Context::connections()
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    // The lock is recursive, so _clean can take it again on this thread.
    _clean();
    ConnectionCollection out;
    for (auto &c : _connections)
        if (c->is_connected())
            out.push_back(c);
    return out;
}

ConnectionCollection Context::connections_all()
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    ConnectionCollection out;
    for (auto &c : _connections)
        if (c->is_alive())
            out.push_back(c);
    return out;
}

size_t Context::connection_count()
{
    return connections().size();
}

bool Context::flush(double timeout)
{
    for (auto &c : connections())
        c->flush(timeout);
    // The result is true whatever each connection's flush does.
    return true;
}

std::vector<std::shared_ptr<BaseChannel>> Context::_channels()
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    std::vector<std::shared_ptr<BaseChannel>> out;
    // A channel registered both for sending and for receiving appears in both maps; the set keeps
    // it in the result once, and expired entries are skipped.
    std::set<BaseChannel *> seen;
    for (auto *m : {&_sending, &_receiving}) {
        for (auto &kv : *m) {
            auto ch = kv.second.lock();
            if (ch && seen.insert(ch.get()).second)
                out.push_back(ch);
        }
    }
    return out;
}

void Context::close()
{
    for (auto &c : connections_all())
        c->close("Closed by the context.");
    close_channels();
}

void Context::close_channels()
{
    for (auto &ch : _channels())
        ch->close();
}

void Context::_register_sending_channel(const std::shared_ptr<BaseChannel> &channel, uint64_t slot,
                                        const std::string &slotName)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    auto it = _sending.find(slot);
    // An entry whose channel has expired counts as free and is overwritten.
    if (it != _sending.end() && !it->second.expired())
        throw Error("Slot not free: " + slotName);
    _sending[slot] = channel;
}

void Context::_register_receiving_channel(const std::shared_ptr<BaseChannel> &channel,
                                          uint64_t slot, const std::string &slotName)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    auto it = _receiving.find(slot);
    if (it != _receiving.end() && !it->second.expired())
        throw Error("Slot not free: " + slotName);
    _receiving[slot] = channel;
}

void Context::_unregister_channel(const BaseChannel *channel)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    for (auto *m : {&_sending, &_receiving}) {
        for (auto it = m->begin(); it != m->end();) {
            auto ch = it->second.lock();
            // Entries whose channels have expired are pruned in the same pass.
            if (!ch || ch.get() == channel)
                it = m->erase(it);
            else
                ++it;
        }
    }
}

void Context::_send_package(const PackagePtr &package)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    package->source_seq = ++_sendCounter;
    bool handed = false;
    for (auto &c : _connections) {
        if (c->is_alive()) {
            c->_send_package(package);
            handed = true;
        }
    }
    // With no alive connection the package waits in the startup queue, sized and governed by
    // queue_params.
    if (!handed)
        _startupQueue.push(package);
}

void Context::_recv_package(const PackagePtr &package, const Connection::Ptr &from)
{
    _recv_packages({package}, from);
}

void Context::_recv_packages(const std::vector<PackagePtr> &packages, const Connection::Ptr &from)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    // Deposits are collected for the whole batch and handed over afterwards, one call per run of
    // consecutive packages for the same channel.
    std::vector<std::pair<std::shared_ptr<BaseChannel>, std::vector<PackagePtr>>> deposits;
    for (const auto &p : packages)
        _route(p, from, deposits);
    for (auto &d : deposits)
        d.first->_recv_packages(d.second);
}

void Context::_route(
    const PackagePtr &package, const Connection::Ptr &from,
    std::vector<std::pair<std::shared_ptr<BaseChannel>, std::vector<PackagePtr>>> &deposits)
{
    // Our own packages can only come back around a loop of connections.
    if (package->source_id == _id)
        return;
    // Packages come in runs from one source: keep the entry of the last one at hand.
    if (!_lastSource || _lastSourceId != package->source_id) {
        _lastSource = &_sourceMap[package->source_id];
        _lastSourceId = package->source_id;
    }
    uint64_t &last = *_lastSource;
    // A number at or below the highest one accepted from that source is treated as a copy that
    // arrived by another path. For example, if the last accepted number is 5, then 5 and 3 are
    // dropped, and 6 is accepted and becomes the new last.
    if (package->source_seq <= last)
        return;
    last = package->source_seq;
    bool forward = false, deposit = false;
    // dest_id 0 means every context: deliver here and forward. Our own id means deliver only, and
    // any other id means forward only.
    if (package->dest_id == 0) {
        forward = deposit = true;
    } else if (package->dest_id == _id) {
        deposit = true;
    } else {
        forward = true;
    }
    // recv_seq counts deliveries to this context across all sources, so it orders packages from
    // different senders.
    if (deposit)
        package->recv_seq = ++_recvCounter;
    if (forward) {
        // A package is never sent back on the connection it came from.
        for (auto &c : _connections)
            if (c != from && c->is_alive())
                c->_send_package(package);
    }
    if (!deposit)
        return;
    if (package->slot == SLOT_CONTEXT) {
        // Earlier packages reach their channels before a context message acts.
        for (auto &d : deposits)
            d.first->_recv_packages(d.second);
        // The runs are cleared so that _recv_packages does not deliver them a second time.
        deposits.clear();
        _context_message(package);
        return;
    }
    // Most packages of a batch go to the channel of the one before.
    if (!deposits.empty() && deposits.back().first->slot_incoming_number() == package->slot) {
        deposits.back().second.push_back(package);
        return;
    }
    // A package for a slot with no receiving channel, or whose channel has expired, is dropped
    // here after any forwarding.
    auto it = _receiving.find(package->slot);
    if (it == _receiving.end())
        return;
    auto ch = it->second.lock();
    if (!ch)
        return;
    // A new run even when the channel had an earlier one in this batch: channels get their
    // packages in the order they came, so a reader that sees a package in one channel finds
    // every older one already in the others (select_sub_channel relies on it).
    deposits.push_back({ch, {package}});
}

void Context::_context_message(const PackagePtr &package)
{
    const std::string &msg = package->data;
    if (msg == "NEW_CONNECTION") {
        // Each channel decides what a newcomer must learn (a state channel re-sends its state).
        for (auto &ch : _channels())
            ch->_on_new_connection();
    } else if (msg == "CLOSE_CONNECTION") {
        // Only connected connections whose id2() equals the message's source id are closed.
        for (auto &c : _connections)
            if (c->is_connected() && c->id2() == package->source_id)
                c->close("Closed from other end.");
    } else {
        // The text is passed through utf8_clean before printing, since it came from the wire.
        print_line("Tavik: Received unknown context message: " + utf8_clean(msg));
    }
}

} // namespace tavik
