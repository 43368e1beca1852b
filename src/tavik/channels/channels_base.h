#pragma once

#include "tavik/channels/message_types.h"
#include "tavik/context.h"
#include "tavik/events.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace tavik
{

// The slot number of a slot name: the slot hash of the name, trimmed and lower-cased.
uint64_t slot_number(const std::string &slotName);

// Common base of all channels: a channel belongs to a context and talks on a slot derived
// from its base name, its message type and its kind, so only channels of matching kind,
// name and type in other processes exchange messages. Arriving packages wait in the
// incoming queue; `received` is emitted (on the event thread) once for a batch of arrivals.
// Channels are owned by shared pointers; make them with the kinds' create().
class BaseChannel : public std::enable_shared_from_this<BaseChannel>
{
public:
    using Ptr = std::shared_ptr<BaseChannel>;

    BaseChannel(const Context::Ptr &context, const std::string &slot_base,
                MessageTypePtr message_type);
    virtual ~BaseChannel();
    BaseChannel(const BaseChannel &) = delete;
    BaseChannel &operator=(const BaseChannel &) = delete;

    Signal<Ptr> received{"received"};

    void close();
    bool closed() const { return _closed.load(); }
    size_t pending() const { return _queue.len(); }
    const std::string &slot_outgoing() const { return _slotOutName; }
    const std::string &slot_incoming() const { return _slotInName; }
    uint64_t slot_outgoing_number() const { return _slotOut; }
    uint64_t slot_incoming_number() const { return _slotIn; }
    const Context::Ptr &context() const { return _context; }
    const MessageTypePtr &message_type() const { return _messageType; }
    virtual std::string kind_name() const = 0;

    // Called by the context when another context joined the network; nothing by default.
    virtual void _on_new_connection() {}
    // Called by the context on a receiving thread.
    virtual void _recv_package(const PackagePtr &package);
    virtual void _inject_package(const PackagePtr &package);
    // Several packages that arrived together: one lock and one notification for all.
    virtual void _recv_packages(std::vector<PackagePtr> &packages);

    // Internal operations of the kinds.
    PackagePtr _send(std::string bytes, uint64_t dest_id = 0, uint64_t dest_seq = 0);
    // WAIT_FOREVER waits until a package comes or the channel closes; NO_WAIT or seconds.
    PackagePtr _recv(double block);
    void _set_send_lock(bool on);
    // Waits up to `seconds` for an incoming package, without taking it.
    bool _wait_pending(double seconds) { return _queue.wait_nonempty(seconds); }
    bool _send_locked();

protected:
    // (outgoing, incoming) messaging patterns; an empty one gives no slot in that direction.
    virtual std::pair<std::string, std::string> _messaging_patterns() const = 0;
    // Derives and registers the slots; called by create() once the shared pointer exists.
    void _init();
    void _post_received();

    Context::Ptr _context;
    MessageTypePtr _messageType;
    std::string _slotBase;
    std::string _slotOutName, _slotInName;
    uint64_t _slotOut = 0, _slotIn = 0;
    PackageQueue<PackagePtr> _queue;
    std::atomic<bool> _closed{false};
    std::atomic<bool> _eventPosted{false};
    std::mutex _sendLockMutex;
    std::condition_variable _sendLockCond;
    double _sendLockDeadline = 0.0;
    std::atomic<bool> _sendLockOn{false};

    template <class T, class... A> static std::shared_ptr<T> _make(A &&...args)
    {
        auto ch = std::make_shared<T>(std::forward<A>(args)...);
        ch->_init();
        return ch;
    }
};

} // namespace tavik
