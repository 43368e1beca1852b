#include "tavik/channels/channels_state.h"

namespace tavik
{

StateChannel::Ptr StateChannel::create(const Context::Ptr &context, const std::string &slot_base,
                                       MessageTypePtr message_type)
{
    return _make<StateChannel>(context, slot_base, std::move(message_type));
}

StateChannel::StateChannel(const Context::Ptr &c, const std::string &b, MessageTypePtr t)
    : BaseChannel(c, b, std::move(t))
{
    _current = _messageType->message_from_bytes(std::string());
}

void StateChannel::send(const Value &message)
{
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (message == _current)
            return;
    }
    std::string bytes = _messageType->message_to_bytes(message);
    if (bytes.empty())
        return;
    Value stored = _messageType->message_from_bytes(bytes);
    {
        // The new state is the current one before it goes out: a newcomer's re-send that
        // starts from now on sends this one.
        std::lock_guard<std::mutex> lock(_stateMutex);
        _current = std::move(stored);
        ++_generation;
    }
    PackagePtr p = _send(bytes);
    std::lock_guard<std::mutex> lock(_stateMutex);
    _currentPackage = p;
}

void StateChannel::send_last()
{
    for (;;) {
        std::string bytes;
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(_stateMutex);
            if (!_currentPackage)
                return;
            bytes = _messageType->message_to_bytes(_current);
            generation = _generation;
        }
        if (closed())
            return;
        PackagePtr p = _send(bytes);
        std::lock_guard<std::mutex> lock(_stateMutex);
        _currentPackage = p;
        // A newer state may have gone out before this older one: send it again after it.
        if (generation == _generation)
            return;
    }
}

Value StateChannel::recv()
{
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _current;
}

void StateChannel::_recv_package(const PackagePtr &package)
{
    Value v;
    try {
        v = _messageType->message_from_bytes(package->data);
    } catch (const Error &) {
        return; // a state that cannot be read changes nothing
    }
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _current = std::move(v);
        _currentPackage = package;
    }
    _post_received();
}

void StateChannel::_inject_package(const PackagePtr &package)
{
    _recv_package(package);
}

} // namespace tavik
