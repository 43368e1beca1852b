#include "tavik/channels/channels_pubsub.h"

#include <limits>

namespace tavik
{

PubChannel::Ptr PubChannel::create(const Context::Ptr &context, const std::string &slot_base,
                                   MessageTypePtr message_type)
{
    return _make<PubChannel>(context, slot_base, std::move(message_type));
}

void PubChannel::send(const Value &message)
{
    _send(_messageType->message_to_bytes(message));
}

void PubChannel::send(Value &&message)
{
    _send(_messageType->message_to_bytes(std::move(message)));
}

void PubChannel::_recv_package(const PackagePtr &package)
{
    // Block messages from subscribers; a publisher never emits `received`.
    bool any;
    {
        std::lock_guard<std::mutex> lock(_blockMutex);
        if (package->data == "full")
            _blocking.insert(package->source_id);
        else
            _blocking.erase(package->source_id);
        any = !_blocking.empty();
    }
    _set_send_lock(any);
}

SubChannel::Ptr SubChannel::create(const Context::Ptr &context, const std::string &slot_base,
                                   MessageTypePtr message_type)
{
    auto ch = _make<SubChannel>(context, slot_base, std::move(message_type));
    ch->_initSub();
    return ch;
}

void SubChannel::_initSub()
{
    auto self = std::static_pointer_cast<SubChannel>(shared_from_this());
    received.bind(Signal<BaseChannel::Ptr>::Handler::guarded(
        std::weak_ptr<void>(self), [raw = self.get()](BaseChannel::Ptr) { raw->_check_queue(); },
        this, "_check_queue", "SubChannel._check_queue"));
}

void SubChannel::_send_block_message(const char *word)
{
    if (_context->connection_count() == 0)
        return;
    try {
        _send(word);
    } catch (const Error &) {
        if (closed())
            _sync = Sync::Off;
        else
            throw;
    }
}

void SubChannel::_check_queue()
{
    std::lock_guard<std::recursive_mutex> lock(_syncMutex);
    if (_sync == Sync::Off)
        return;
    size_t n = _queue.len();
    if (n > 32 && _sync == Sync::Ok) {
        _sync = Sync::Full;
        _repeatAt = now() + 4.0;
        _send_block_message("full");
    } else if (n < 16 && _sync == Sync::Full) {
        _sync = Sync::Ok;
        _repeatAt = now() + 4.0;
        _send_block_message("ok");
    }
    if (_sync != Sync::Off && now() > _repeatAt) {
        _repeatAt = now() + 4.0;
        _send_block_message(_sync == Sync::Ok ? "ok" : "full");
    }
}

void SubChannel::set_sync_mode(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(_syncMutex);
    if (_sync == Sync::Full)
        _send_block_message("ok");
    _sync = on ? Sync::Ok : Sync::Off;
}

Value SubChannel::_decode(const PackagePtr &package)
{
    // A package that nobody else holds (not waiting to be relayed) gives its data away.
    if (package.use_count() == 1)
        return _messageType->message_from_bytes(std::move(package->data));
    return _messageType->message_from_bytes(package->data);
}

Value SubChannel::recv(double block)
{
    _check_queue();
    auto p = _recv(block);
    return p ? _decode(p) : _messageType->message_from_bytes(std::string());
}

std::vector<Value> SubChannel::recv_all()
{
    _check_queue();
    std::vector<PackagePtr> packages;
    _queue.pop_many(packages, std::numeric_limits<size_t>::max(), NO_WAIT);
    std::vector<Value> out;
    out.reserve(packages.size());
    for (auto &p : packages)
        out.push_back(_decode(p));
    return out;
}

std::vector<Value> SubChannel::recv_selected()
{
    std::vector<Value> out;
    for (;;) {
        PackagePtr p;
        try {
            p = _queue.peek(0);
        } catch (const Error &) {
            break;
        }
        if (p->recv_seq > _reference)
            break;
        PackagePtr taken;
        if (!_queue.try_pop(taken, NO_WAIT))
            break;
        out.push_back(_decode(taken));
    }
    return out;
}

SubChannel::Ptr select_sub_channel(const std::vector<SubChannel::Ptr> &channels)
{
    struct Entry {
        SubChannel::Ptr ch;
        uint64_t oldest, newest;
    };
    auto look = [&channels] {
        std::vector<Entry> withMessages;
        for (auto &ch : channels) {
            if (!ch)
                throw Error("select_sub_channel() only accepts SUB channels.");
            ch->_check_queue();
            try {
                withMessages.push_back({ch, ch->_oldest_seq(), ch->_newest_seq()});
            } catch (const Error &) {
                // No messages waiting.
            }
        }
        return withMessages;
    };
    auto oldestOf = [](const std::vector<Entry> &entries) {
        size_t best = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].oldest < entries[best].oldest)
                best = i;
        return best;
    };
    // Packages arrive on another thread while the channels are looked at one after the
    // other: a channel looked at before its package came seems empty although a later package
    // already shows in another. Every package older than one seen had reached its channel
    // before that one did, so a second look finds it; look again until it finds nothing older.
    std::vector<Entry> first = look();
    for (;;) {
        if (first.empty())
            return nullptr;
        const Entry chosen = first[oldestOf(first)];
        std::vector<Entry> second = look();
        const Entry &again = second[oldestOf(second)];
        if (again.ch != chosen.ch) {
            first = std::move(second);
            continue;
        }
        // Only what the first look saw of the chosen channel is taken: all that is older in
        // the others shows in the second look.
        uint64_t ref = chosen.newest + 1;
        for (const Entry &e : second)
            if (e.ch != chosen.ch)
                ref = std::min(ref, e.oldest);
        chosen.ch->_reference = ref;
        return chosen.ch;
    }
}

SimpleSocket::Ptr SimpleSocket::create(const std::string &name)
{
    auto s = std::make_shared<SimpleSocket>();
    s->_context = Context::create();
    s->_pub = PubChannel::create(s->_context, name, TEXT);
    s->_sub = SubChannel::create(s->_context, name, TEXT);
    return s;
}

void SimpleSocket::send(const std::string &text)
{
    _pub->send(text);
}

std::string SimpleSocket::recv(double block)
{
    return _sub->recv(block).as_string();
}

} // namespace tavik
