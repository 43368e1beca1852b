/*
 * Connects a typed message stream to a Context. _init, which needs the channel already owned by a
 * shared_ptr because it calls shared_from_this, builds send and receive slot names from the slot
 * base, the message type name and the messaging patterns, hashes them to numbers and registers
 * them with the context. Incoming packages go into a queue and at most one pending event is posted
 * to emit `received`. _send wraps bytes in a Package for the context, first waiting briefly while
 * a send lock is on.
 */
#include "tavik/channels/channels_base.h"

#include <thread>

namespace tavik
{

namespace
{

std::string trimLower(const std::string &s)
{
    // An all-whitespace name trims to empty; only ASCII letters are lowered.
    size_t b = s.find_first_not_of(" \t\r\n\f\v");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n\f\v");
    std::string out = s.substr(b, e - b + 1);
    for (auto &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

uint64_t slot_number(const std::string &slotName)
{
    // "  Foo.Bar " and "foo.bar" give the same slot number.
    return slot_hash(trimLower(slotName));
}

BaseChannel::BaseChannel(const Context::Ptr &context, const std::string &slot_base,
                         MessageTypePtr message_type)
    : _context(context), _messageType(std::move(message_type)), _slotBase(slot_base),
      _queue(context ? context->queue_params().first : 10000,
             context ? context->queue_params().second : "old")
{
    if (!_context)
        throw Error("Context not valid.");
    if (!_messageType)
        throw Error("message_type should be a MessageType instance.");
}

BaseChannel::~BaseChannel()
{
    _closed = true;
    _context->_unregister_channel(this);
}

void BaseChannel::_init()
{
    auto patterns = _messaging_patterns();
    // A slot base "x" and type name "T" give the prefix "x.T.".
    std::string prefix = _slotBase + "." + _messageType->message_type_name() + ".";
    if (patterns.first.empty() && patterns.second.empty())
        throw Error("This channel does not have valid slots.");
    auto self = shared_from_this();
    if (!patterns.first.empty()) {
        _slotOutName = prefix + patterns.first;
        _slotOut = slot_number(_slotOutName);
        _context->_register_sending_channel(self, _slotOut, _slotOutName);
    }
    if (!patterns.second.empty()) {
        _slotInName = prefix + patterns.second;
        _slotIn = slot_number(_slotInName);
        try {
            _context->_register_receiving_channel(self, _slotIn, _slotInName);
        } catch (...) {
            // Undoes the sending registration so a failed channel is not left half registered.
            _context->_unregister_channel(this);
            throw;
        }
    }
}

void BaseChannel::close()
{
    _closed = true;
    _context->_unregister_channel(this);
    // Wakes senders waiting on the send lock so they see the channel closed.
    _sendLockCond.notify_all();
}

PackagePtr BaseChannel::_send(std::string bytes, uint64_t dest_id, uint64_t dest_seq)
{
    if (_closed) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Cannot send from closed %s %lu.", kind_name().c_str(),
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
        throw Error(buf);
    }
    if (bytes.empty())
        return nullptr;
    if (_sendLockOn) {
        std::unique_lock<std::mutex> lock(_sendLockMutex);
        // Waits at most one second for unlock or close; a deadline already passed is cleared so
        // later sends skip the wait.
        if (_sendLockDeadline > 0) {
            _sendLockCond.wait_for(lock, std::chrono::duration<double>(1.0),
                                   [&] { return _sendLockDeadline == 0 || _closed; });
            if (_sendLockDeadline > 0 && now() > _sendLockDeadline)
                _sendLockDeadline = 0;
            _sendLockOn = _sendLockDeadline > 0;
        }
    }
    auto package =
        std::make_shared<Package>(std::move(bytes), _slotOut, _context->id(), 0, dest_id, dest_seq);
    _context->_send_package(package);
    return package;
}

PackagePtr BaseChannel::_recv(double block)
{
    PackagePtr p;
    if (block < 0) {
        // A negative block waits indefinitely, polling every 0.25 s so a close ends the wait with
        // null.
        while (!_queue.try_pop(p, 0.25))
            if (_closed)
                return nullptr;
        return p;
    }
    // Otherwise waits up to `block` seconds; zero just checks the queue.
    if (_queue.try_pop(p, block))
        return p;
    return nullptr;
}

void BaseChannel::_set_send_lock(bool on)
{
    {
        std::lock_guard<std::mutex> lock(_sendLockMutex);
        // The lock lapses by itself ten seconds after it was set: set at time 100, it holds until
        // 110.
        _sendLockDeadline = on ? now() + 10.0 : 0.0;
        _sendLockOn = on;
    }
    if (!on)
        _sendLockCond.notify_all();
}

bool BaseChannel::_send_locked()
{
    std::lock_guard<std::mutex> lock(_sendLockMutex);
    return _sendLockDeadline > 0 && now() <= _sendLockDeadline;
}

void BaseChannel::_recv_package(const PackagePtr &package)
{
    _queue.push(package);
    _post_received();
}

void BaseChannel::_recv_packages(std::vector<PackagePtr> &packages)
{
    _queue.push_many(packages);
    _post_received();
}

void BaseChannel::_inject_package(const PackagePtr &package)
{
    _queue.push(package);
    _post_received();
}

void BaseChannel::_post_received()
{
    // Only the first arrival posts an event; later ones just queue until that event runs.
    if (_eventPosted.exchange(true))
        return;
    // A weak pointer keeps a pending event from holding the channel alive.
    std::weak_ptr<BaseChannel> weak = shared_from_this();
    bool posted = app().post_event(std::make_shared<Event>([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Reset before emitting, so packages arriving during the handlers post a new event.
        self->_eventPosted = false;
        self->received.emit_now(self);
    }));
    // A full event queue drops the event; the next arrival must be able to post again.
    if (!posted)
        _eventPosted = false;
}

} // namespace tavik
