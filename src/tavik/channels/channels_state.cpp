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
    PackagePtr p = _send(bytes);
    Value stored = _messageType->message_from_bytes(bytes);
    std::lock_guard<std::mutex> lock(_stateMutex);
    _current = std::move(stored);
    _currentPackage = p;
}

void StateChannel::send_last()
{
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        if (!_currentPackage)
            return;
        bytes = _messageType->message_to_bytes(_current);
    }
    if (closed())
        return;
    PackagePtr p = _send(bytes);
    std::lock_guard<std::mutex> lock(_stateMutex);
    _currentPackage = p;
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
