/*
 * Implements the part of a connection that does not depend on the transport. The accessors read
 * and write the addresses, ids, key and name under the recursive `_lock`. The timeout and status
 * are atomics and are read without the lock. Both close paths go through `_general_close`, which
 * moves the status to closed through the subclass's `_set_status` and emits `closed` once.
 */
#include "tavik/connection.h"

#include "tavik/context.h"

#include "tavik/platform_socket.h"

#include <cstdio>

namespace tavik
{

// Any value outside the `Status` enum maps to "unknown".
const char *status_name(int status)
{
    switch (status) {
    case STATUS_CLOSED:
        return "closed";
    case STATUS_CLOSING:
        return "closing";
    case STATUS_WAITING:
        return "waiting";
    case STATUS_HOSTING:
        return "hosting";
    case STATUS_CONNECTED:
        return "connected";
    }
    return "unknown";
}

// Verbosity, queue limits and the own id are copied once here, so later changes in the context do
// not reach an existing connection.
Connection::Connection(const std::shared_ptr<Context> &context, const std::string &name)
    : _context(context), _name(name)
{
    if (!context)
        throw Error("Context not valid.");
    _verbose = context->verbose();
    _queueMax = context->queue_params().first;
    _discardMode = context->queue_params().second;
    _id1 = context->id();
}

std::string Connection::name() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _name;
}

void Connection::set_name(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    _name = name;
}

std::string Connection::hostname1() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _hostname1;
}

int Connection::port1() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _port1;
}

std::string Connection::hostname2() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _hostname2;
}

int Connection::port2() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _port2;
}

uint64_t Connection::id2() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _id2;
}

// Always the id of this process, so unlike `pid2` (learned in the handshake) it needs no lock.
long Connection::pid1() const
{
    return sys::current_pid();
}

long Connection::pid2() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _pid2;
}

void Connection::set_key(const std::string &key)
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    _key = key;
}

std::string Connection::key() const
{
    std::lock_guard<std::recursive_mutex> lock(_lock);
    return _key;
}

// For example, 0.3 raises "timeout must be at least 0.50.". The value is atomic, so the receiving
// thread picks up a new timeout on its next wait without taking the lock.
void Connection::set_timeout(double timeout)
{
    if (timeout < TIMEOUT_MIN) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "timeout must be at least %1.2f.", TIMEOUT_MIN);
        throw Error(buf);
    }
    _timeout = timeout;
}

// Does nothing when the connection is already closing or closed; `_general_close` checks again
// under the lock, because the status can change in between.
void Connection::close(const std::string &reason)
{
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        if (status() <= STATUS_CLOSING)
            return;
    }
    _general_close(reason);
}

void Connection::close_on_problem(const std::string &reason)
{
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        int s = status();
        if (s == STATUS_CLOSED)
            return;
        // Another close is in progress, so this only completes the move to closed and emits no
        // second `closed` signal.
        if (s == STATUS_CLOSING) {
            // The close under way emits the signal.
            _set_status(STATUS_CLOSED);
            return;
        }
    }
    _general_close(reason);
}

void Connection::_general_close(const std::string &reason)
{
    int before;
    {
        std::lock_guard<std::recursive_mutex> lock(_lock);
        before = status();
        if (before <= STATUS_CLOSING)
            return;
        // Closing is marked before the subclass shuts the socket down, so any status check made
        // during `_set_status` sees that a close is under way.
        _status = STATUS_CLOSING;
        _set_status(STATUS_CLOSED);
    }
    // Emitted outside the lock, so handlers can call back into this connection; `before` keeps the
    // old status for the verbose message.
    closed.emit(shared_from_this(), reason);
    if (_verbose)
        print_line(std::string("Tavik: ") + tavik::status_name(before) +
                   " connection closed: " + reason);
}

void Connection::flush(double timeout)
{
    _flush(timeout);
}

// Linear search that returns the first connection with this name when names repeat; an empty or
// unknown name raises.
Connection::Ptr ConnectionCollection::operator[](const std::string &name) const
{
    if (name.empty())
        throw Error("An empty string is not a valid key.");
    for (const auto &c : *this)
        if (c->name() == name)
            return c;
    throw Error("No connection known by the name " + name);
}

} // namespace tavik
