#pragma once

#include "tavik/channels/channels_base.h"

namespace tavik
{

// Shares one current value (a state such as "Busy") among all contexts of a network. It
// keeps no queue: an arriving state replaces the current one; a context that connects later
// learns every state through send_last().
class StateChannel : public BaseChannel
{
public:
    using Ptr = std::shared_ptr<StateChannel>;
    static Ptr create(const Context::Ptr &context, const std::string &slot_base,
                      MessageTypePtr message_type = TEXT);
    StateChannel(const Context::Ptr &c, const std::string &b, MessageTypePtr t);

    // Sends when the message differs from the current one.
    void send(const Value &message);
    void send_last();
    Value recv();
    std::string kind_name() const override { return "StateChannel"; }

    void _recv_package(const PackagePtr &package) override;
    void _recv_packages(std::vector<PackagePtr> &packages) override
    {
        for (auto &p : packages)
            _recv_package(p);
    }
    void _inject_package(const PackagePtr &package) override;
    // A newcomer learns the current state.
    void _on_new_connection() override { send_last(); }

protected:
    std::pair<std::string, std::string> _messaging_patterns() const override
    {
        return {"state", "state"};
    }

private:
    std::mutex _stateMutex;
    Value _current;
    PackagePtr _currentPackage;
    // Counts the states given to send(), so that a re-send that raced with a newer state
    // follows it with that state instead of leaving the older one as the last word.
    uint64_t _generation = 0;
};

} // namespace tavik
