#pragma once

#include "tavik/channels/channels_base.h"

#include <set>
#include <vector>

namespace tavik
{

// Publishes messages to every SubChannel of the same name and type in the network. While a
// subscriber in sync mode says it is full, each send waits up to 1 s for it to catch up.
class PubChannel : public BaseChannel
{
public:
    using Ptr = std::shared_ptr<PubChannel>;
    static Ptr create(const Context::Ptr &context, const std::string &slot_base,
                      MessageTypePtr message_type = TEXT);
    PubChannel(const Context::Ptr &c, const std::string &b, MessageTypePtr t)
        : BaseChannel(c, b, std::move(t))
    {
    }

    void send(const Value &message);
    void send(Value &&message);
    std::string kind_name() const override { return "PubChannel"; }

    void _recv_package(const PackagePtr &package) override;
    void _recv_packages(std::vector<PackagePtr> &packages) override
    {
        for (auto &p : packages)
            _recv_package(p);
    }

protected:
    std::pair<std::string, std::string> _messaging_patterns() const override
    {
        return {"pub-sub", "sub-pub"};
    }

private:
    std::mutex _blockMutex;
    std::set<uint64_t> _blocking;
};

// Receives what PubChannels of the same name and type publish, in order. In sync mode it
// asks its publishers to slow down ("full") above 32 waiting messages and lets them go
// ("ok") below 16.
class SubChannel : public BaseChannel
{
public:
    using Ptr = std::shared_ptr<SubChannel>;
    static Ptr create(const Context::Ptr &context, const std::string &slot_base,
                      MessageTypePtr message_type = TEXT);
    SubChannel(const Context::Ptr &c, const std::string &b, MessageTypePtr t)
        : BaseChannel(c, b, std::move(t))
    {
    }

    // WAIT_FOREVER (until a message comes or the channel closes), NO_WAIT or seconds. Without
    // a message: the message type's empty value (empty text for TEXT, null for OBJECT).
    Value recv(double block = WAIT_FOREVER);
    std::vector<Value> recv_all();
    // Messages up to the reference number chosen by select_sub_channel().
    std::vector<Value> recv_selected();
    void set_sync_mode(bool on);
    std::string kind_name() const override { return "SubChannel"; }

    void _check_queue();
    // For select_sub_channel.
    uint64_t _oldest_seq() const { return _queue.peek(0)->recv_seq; }
    uint64_t _newest_seq() const { return _queue.peek(-1)->recv_seq; }
    uint64_t _reference = 0;

protected:
    std::pair<std::string, std::string> _messaging_patterns() const override
    {
        return {"sub-pub", "pub-sub"};
    }
    void _initSub();

private:
    friend class BaseChannel;
    void _send_block_message(const char *word);
    Value _decode(const PackagePtr &package);

    enum class Sync { Off, Ok, Full };
    std::recursive_mutex _syncMutex;
    Sync _sync = Sync::Off;
    double _repeatAt = 0.0;
};

// Chooses, among subscribers with waiting messages, the one whose oldest message arrived
// first, and stores in it how far recv_selected() may read so that reading several streams
// this way interleaves them in arrival order. Null when none has messages.
SubChannel::Ptr select_sub_channel(const std::vector<SubChannel::Ptr> &channels);

// A context with one text publisher and one text subscriber on the same name; two such
// sockets talk both ways. (It holds its context rather than being one, so that the channels'
// hold on their context does not keep the socket alive for ever.)
class SimpleSocket
{
public:
    using Ptr = std::shared_ptr<SimpleSocket>;
    static Ptr create(const std::string &name = "simplesocket");

    const Context::Ptr &context() const { return _context; }
    Connection::Ptr bind(const std::string &address, int max_tries = 1)
    {
        return _context->bind(address, max_tries);
    }
    Connection::Ptr connect(const std::string &address, double timeout = 1.0)
    {
        return _context->connect(address, timeout);
    }
    void close() { _context->close(); }

    void send(const std::string &text);
    std::string recv(double block = WAIT_FOREVER);

private:
    Context::Ptr _context;
    PubChannel::Ptr _pub;
    SubChannel::Ptr _sub;
};

} // namespace tavik
