/*
 * Implements request and reply over channels. ReqChannel::call packs the method name, positional
 * tuple and keyword map into a Future and announces it with a "req?" control package, whose
 * sequence number is the request id plus REQREP_SEQ_REF. Each RepChannel queues such announcements
 * and acknowledges one at a time with "req!". The first acknowledgment a requester handles makes
 * the future running, sends the packed request to that replier only, and sends "req-" to withdraw
 * the announcement. The replier runs the method and answers with the plain id as sequence, which
 * completes the future. Both kinds do this work under a recursive mutex, driven by the received
 * signal and a timer, or by a thread in RepChannel's thread mode.
 */
#include "tavik/channels/channels_reqrep.h"

#include <cctype>
#include <cstdio>
#include <thread>

namespace tavik
{

// A reply that is a 2-tuple starting with this text carries the replier's error message instead of
// a result.
const char *const ERROR_HANDLING_REQUEST = "tavik_ERROR_HANDLING_REQUEST";

// --- Future

Future::Future(const std::shared_ptr<ReqChannel> &channel, std::string request, uint64_t id)
    : _channel(channel), _request(std::move(request)), _id(id)
{
    // The creation time is the base for auto-cancel, and the first resend of "req?" follows half a
    // second later.
    _firstSend = now();
    _nextResend = _firstSend + 0.5;
}

int Future::status() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _status;
}

uint64_t Future::replier_id() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _replier;
}

// A running request cannot be withdrawn, so the result is false. A finished, failed or already
// cancelled future returns true and nothing changes.
bool Future::cancel()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_status == RUNNING)
            return false;
        if (_status != PENDING)
            return true;
        _status = CANCELLED;
    }
    // Withdrawing the announcement makes each replier drop it from its waiting list and free its
    // current slot if it was acknowledging this request.
    if (auto ch = _channel.lock()) {
        try {
            ch->_send_control("req-", _id);
        } catch (const Error &) {
            // A closed channel cannot withdraw; the repliers forget by themselves.
        }
    }
    _schedule_callbacks();
    return true;
}

// Callbacks are swapped out under the lock and queued with call_later outside it. The list is
// emptied, so each callback runs once.
void Future::_schedule_callbacks()
{
    std::vector<std::function<void(Ptr)>> callbacks;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        callbacks.swap(_callbacks);
    }
    auto self = shared_from_this();
    for (auto &cb : callbacks)
        call_later([cb, self] { cb(self); });
}

void Future::add_done_callback(std::function<void(Ptr)> callback)
{
    if (!callback)
        throw Error("add_done_callback expects a callable.");
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A status below CANCELLED means the future is not settled yet, so the callback waits.
        // Otherwise it is queued at once.
        if (_status < CANCELLED) {
            _callbacks.push_back(std::move(callback));
            return;
        }
    }
    auto self = shared_from_this();
    call_later([callback, self] { callback(self); });
}

void Future::set_auto_cancel_timeout(std::optional<double> seconds)
{
    // Rejects zero as well as negative values; nullopt turns auto-cancel off.
    if (seconds && *seconds <= 0)
        throw Error("A timeout cannot be negative");
    std::lock_guard<std::mutex> lock(_mutex);
    _autoCancel = seconds;
}

// Moves the future from PENDING to RUNNING. A cancelled future gives false, and any other state
// throws; ReqChannel::_process_events catches that throw and ignores the acknowledgment.
bool Future::set_running_or_notify_cancel()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_status == CANCELLED)
        return false;
    if (_status == PENDING) {
        _status = RUNNING;
        return true;
    }
    throw Error("set_running_or_notify_cancel should be called when in a clear state.");
}

void Future::set_result(Value value)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A result that arrives after the future was cancelled or already settled is ignored.
        if (_status != RUNNING)
            return;
        _result = std::move(value);
        _status = FINISHED;
    }
    _schedule_callbacks();
}

void Future::set_exception(const std::string &text)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // As with set_result, only a running future takes the error.
        if (_status != RUNNING)
            return;
        _error = text;
        _status = FAILED;
    }
    _schedule_callbacks();
}

// Returns false only when this call cancelled the future, telling the caller to drop it from the
// open requests. Futures that are running or settled return true and stay.
bool Future::_resend_if_needed(double t)
{
    bool doCancel = false, resend = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_status != PENDING)
            return true;
        // Auto-cancel is checked before resending. For example, with a 2 s timeout, a check 2.1 s
        // after creation cancels instead of resending.
        if (_autoCancel && t - _firstSend > *_autoCancel) {
            doCancel = true;
        } else if (t > _nextResend) {
            resend = true;
            _nextResend = t + 0.5;
        }
    }
    if (doCancel) {
        cancel();
        return false;
    }
    if (resend) {
        if (auto ch = _channel.lock()) {
            try {
                // Failing to resend, for instance on a closed channel, cancels the future.
                ch->_send_control("req?", _id);
            } catch (const Error &) {
                cancel();
                return false;
            }
        }
    }
    return true;
}

void Future::_wait(double timeout)
{
    // A negative timeout waits without a deadline.
    double deadline = timeout < 0 ? -1 : now() + timeout;
    for (;;) {
        if (done())
            return;
        if (deadline >= 0 && now() >= deadline)
            return;
        // Drives the channel's processing itself, so waiting works even when no event loop runs
        // the received handler.
        auto ch = _channel.lock();
        if (ch)
            ch->_process_events();
        if (done())
            return;
        // Sleep 10 ms, but wake as soon as a package arrives for the channel.
        double pause = 0.01;
        // The pause is cut to the time left before the deadline, so the loop does not overshoot
        // the timeout by up to 10 ms.
        if (deadline >= 0)
            pause = std::max(0.0, std::min(pause, deadline - now()));
        if (ch)
            ch->_wait_pending(pause > 0 ? pause : 0.0);
        else
            std::this_thread::sleep_for(std::chrono::duration<double>(pause));
    }
}

Value Future::result(double timeout)
{
    _wait(timeout);
    std::lock_guard<std::mutex> lock(_mutex);
    switch (_status) {
    case CANCELLED:
        throw CancelledError("Result unavailable because request was cancelled.");
    case FAILED:
        throw RemoteError(_error);
    case FINISHED:
        return _result;
    // A future still pending or running after the wait reports a timeout.
    default:
        throw TimeoutError("Result unavailable within the specified time.");
    }
}

Value Future::result_or_cancel(double timeout)
{
    _wait(timeout);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_status == FINISHED)
            return _result;
    }
    // Anything but a finished result gives a null Value. The cancel fails for a running request,
    // which then stays open.
    cancel();
    return Value();
}

std::optional<std::string> Future::exception(double timeout)
{
    _wait(timeout);
    std::lock_guard<std::mutex> lock(_mutex);
    switch (_status) {
    case CANCELLED:
        throw CancelledError("Exception unavailable because request was cancelled.");
    case FAILED:
        return _error;
    case FINISHED:
        return std::nullopt;
    default:
        throw TimeoutError("Exception unavailable within the specified time.");
    }
}

// --- ReqChannel

ReqChannel::Ptr ReqChannel::create(const Context::Ptr &context, const std::string &slot_base)
{
    // _make derives the slots before the handlers are bound, and binding needs shared_from_this,
    // so it cannot happen in the constructor.
    auto ch = _make<ReqChannel>(context, slot_base);
    ch->_initReq();
    return ch;
}

// Requests carry OBJECT messages, and the first sweep of open futures comes 0.2 s after
// construction.
ReqChannel::ReqChannel(const Context::Ptr &c, const std::string &b)
    : BaseChannel(c, b, OBJECT), _nextCheck(now() + 0.2)
{
}

ReqChannel::~ReqChannel()
{
    _timer.stop();
}

void ReqChannel::_initReq()
{
    auto self = std::static_pointer_cast<ReqChannel>(shared_from_this());
    std::weak_ptr<ReqChannel> weak = self;
    // Both handlers hold only a weak pointer, so neither the signal nor the timer keeps the
    // channel alive.
    received.bind(Signal<BaseChannel::Ptr>::Handler::guarded(
        weak,
        [weak](BaseChannel::Ptr) {
            if (auto s = weak.lock())
                s->_process_events();
        },
        this, "_process_events", "ReqChannel._process_events"));
    _timer.bind(Signal<>::Handler::guarded(
        weak,
        [weak] {
            if (auto s = weak.lock())
                s->_process_events();
        },
        this, "_process_events", "ReqChannel._process_events"));
    _timer.start();
}

void ReqChannel::_send_control(const char *word, uint64_t id, uint64_t dest_id)
{
    // The control word travels as the data, and the offset id in the sequence number tells
    // repliers this is control rather than a request.
    _send(word, dest_id, id + REQREP_SEQ_REF);
}

Future::Ptr ReqChannel::call(const std::string &method, const Value &args, const Value &kwargs)
{
    if (!method.empty() && method[0] == '_')
        throw Error("Method names that begin with an underscore are not sent: " + method);
    // A non-tuple argument list is turned into a tuple of its items, for example a list [1, 2]
    // becomes (1, 2).
    Value positional = args.is_tuple() ? args : Value::tuple(args.items());
    if (!kwargs.is_map())
        throw Error("Keyword arguments must be a mapping.");
    std::string request = Packer::pack(Value::tuple({Value(method), positional, kwargs}));
    Future::Ptr future;
    {
        std::lock_guard<std::recursive_mutex> lock(_procMutex);
        uint64_t id = ++_counter;
        future = std::make_shared<Future>(std::static_pointer_cast<ReqChannel>(shared_from_this()),
                                          request, id);
        // The future is registered before its announcement goes out, so an acknowledgment that
        // comes back at once finds it.
        _open[id] = future;
    }
    _send_control("req?", future->_id);
    return future;
}

size_t ReqChannel::_open_requests()
{
    std::lock_guard<std::recursive_mutex> lock(_procMutex);
    return _open.size();
}

void ReqChannel::_process_events()
{
    std::lock_guard<std::recursive_mutex> lock(_procMutex);
    double t = now();
    if (t > _nextCheck) {
        // Iterates over a copy so that entries can be erased from the map during the sweep, which
        // runs at most every 0.1 s.
        std::vector<std::pair<uint64_t, Future::Ptr>> open(_open.begin(), _open.end());
        for (auto &kv : open) {
            if (kv.second->cancelled() || !kv.second->_resend_if_needed(t))
                _open.erase(kv.first);
        }
        _nextCheck = t + 0.1;
    }
    uint64_t ownId = _context->id();
    while (auto p = _recv(NO_WAIT)) {
        // Replies and acknowledgments meant for another context are skipped.
        if (p->dest_id != ownId)
            continue;
        if (p->dest_seq > REQREP_SEQ_REF) {
            uint64_t k = p->dest_seq - REQREP_SEQ_REF;
            auto it = _open.find(k);
            if (it == _open.end())
                continue;
            Future::Ptr f = it->second;
            // Once a replier has been chosen, acknowledgments from other repliers are ignored.
            if (f->replier_id() != 0)
                continue;
            bool run = false;
            try {
                run = f->set_running_or_notify_cancel();
            } catch (const Error &) {
                continue;
            }
            if (!run)
                continue;
            {
                std::lock_guard<std::mutex> flock(f->_mutex);
                f->_replier = p->source_id;
            }
            try {
                // The request goes only to the acknowledging replier. The "req-" that follows
                // removes the announcement from the other repliers' queues and frees this
                // replier's current slot.
                _send(f->_request, p->source_id, k);
                _send_control("req-", k);
            } catch (const Error &) {
                // A closed channel: the request cannot go out any more.
            }
        } else if (p->dest_seq >= 1) {
            auto it = _open.find(p->dest_seq);
            if (it == _open.end())
                continue;
            Future::Ptr f = it->second;
            // The future leaves the open map before decoding, so a reply that cannot be decoded
            // still settles it, as a failure.
            _open.erase(it);
            try {
                Value reply = Unpacker::unpack(p->data);
                if (reply.is_tuple() && reply.size() == 2 && reply[0].is_string() &&
                    reply[0].as_string() == ERROR_HANDLING_REQUEST)
                    f->set_exception(reply[1].is_string() ? reply[1].as_string() : reply[1].repr());
                else
                    f->set_result(std::move(reply));
            } catch (const DecodeError &e) {
                f->set_exception(e.what());
            }
        }
    }
}

// --- RepChannel

RepChannel::Ptr RepChannel::create(const Context::Ptr &context, const std::string &slot_base)
{
    return _make<RepChannel>(context, slot_base);
}

RepChannel::RepChannel(const Context::Ptr &c, const std::string &b) : BaseChannel(c, b, OBJECT)
{
    uint64_t id = c->id();
    // The built-in "echo" method returns the value (positional 0 or keyword "value", the keyword
    // winning) together with this context's id in hex. It first sleeps for positional 1 or keyword
    // "sleep". For example, echo(5, 0.1) answers (5, "0x…") after 100 ms.
    _methods["echo"] = [id](const Value &args, const Value &kwargs) {
        Value value = args.size() > 0 ? args[0] : Value();
        double sleep = 0.0;
        if (args.size() > 1)
            sleep = args[1].as_float();
        else if (const Value *s = kwargs.find("sleep"))
            sleep = s->as_float();
        if (const Value *v = kwargs.find("value"))
            value = *v;
        if (sleep > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
        char buf[24];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(id));
        return Value::tuple({value, Value(std::string(buf))});
    };
}

RepChannel::~RepChannel()
{
    // Setting mode 0 makes a running thread end at its next check.
    _mode = 0;
    _timer.stop();
}

void RepChannel::add_method(const std::string &name, Method method)
{
    // Empty names are refused too. An existing name, echo included, is replaced.
    if (name.empty() || name[0] == '_')
        throw Error("Method names that begin with an underscore are not offered: " + name);
    std::lock_guard<std::recursive_mutex> lock(_procMutex);
    _methods[name] = std::move(method);
}

void RepChannel::set_mode(int mode)
{
    // Only the mode changes here; the next _process_events sees it and unbinds the handler and
    // stops the timer.
    if (mode == 0) {
        _mode = 0;
        return;
    }
    if (mode == 1) {
        _mode = 1;
        auto self = std::static_pointer_cast<RepChannel>(shared_from_this());
        std::weak_ptr<RepChannel> weak = self;
        // The handler is made once and kept, so the same handler can later be unbound from
        // `received`.
        if (!_eventHandler.valid()) {
            _eventHandler = Signal<BaseChannel::Ptr>::Handler::guarded(
                weak,
                [weak](BaseChannel::Ptr) {
                    if (auto s = weak.lock())
                        s->_process_events();
                },
                this, "_process_events", "RepChannel._process_events");
        }
        received.bind(_eventHandler);
        // Unbinding first keeps repeated calls from stacking several timer handlers.
        _timer.unbind();
        _timer.bind(Signal<>::Handler::guarded(
            weak,
            [weak] {
                if (auto s = weak.lock())
                    s->_process_events();
            },
            this, "_process_events", "RepChannel._process_events"));
        _timer.start();
        return;
    }
    if (mode == 2) {
        _mode = 2;
        _start_thread();
        return;
    }
    throw Error("Invalid mode for ReqChannel instance.");
}

void RepChannel::set_mode(const std::string &mode)
{
    std::string m;
    for (char c : mode)
        m += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (m == "off")
        set_mode(0);
    else if (m == "event" || m == "event-driven")
        set_mode(1);
    else if (m == "thread" || m == "thread-driven")
        set_mode(2);
    else
        throw Error("Invalid mode for ReqChannel instance.");
}

void RepChannel::_start_thread()
{
    // The exchange lets only one thread run, however often mode 2 is set.
    if (_threadRunning.exchange(true))
        return;
    std::weak_ptr<RepChannel> weak = std::static_pointer_cast<RepChannel>(shared_from_this());
    std::thread([weak] {
        for (;;) {
            // The thread locks the weak pointer anew on each turn, so the channel can still be
            // destroyed while it runs.
            auto self = weak.lock();
            if (!self)
                return;
            if (self->closed() || self->_mode != 2) {
                self->_threadRunning = false;
                return;
            }
            // Waiting at most 0.25 s bounds how late the thread notices a closed channel or a
            // changed mode.
            if (auto p = self->_recv(0.25)) {
                std::lock_guard<std::recursive_mutex> lock(self->_procMutex);
                self->_iteration(p);
            }
            // Acknowledges on every turn, even without a package, so the waiting queue moves and a
            // stale current request expires.
            std::lock_guard<std::recursive_mutex> lock(self->_procMutex);
            self->_acknowledge();
        }
    }).detach();
}

void RepChannel::_process_events()
{
    // Leaving event mode or closing detaches the handlers the first time an event comes in.
    if (closed() || _mode != 1) {
        if (_eventHandler.valid())
            received.unbind(_eventHandler);
        _timer.stop();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(_procMutex);
    while (auto p = _recv(NO_WAIT)) {
        _iteration(p);
        _acknowledge();
    }
    // Also runs when the queue was empty, such as on a timer tick.
    _acknowledge();
}

void RepChannel::_iteration(const PackagePtr &p)
{
    if (p->dest_seq > REQREP_SEQ_REF) {
        // Drops any earlier announcement of the same request, so a resent "req?" appears once and
        // moves to the back of the queue.
        _waiting.erase(std::remove_if(_waiting.begin(), _waiting.end(),
                                      [&](const PackagePtr &w) {
                                          return w->source_id == p->source_id &&
                                                 w->dest_seq == p->dest_seq;
                                      }),
                       _waiting.end());
        if (p->data == "req-") {
            if (_current && _current->source_id == p->source_id &&
                _current->dest_seq == p->dest_seq)
                _current.reset();
        } else if (p->data == "req?") {
            _waiting.push_back(p);
        }
        return;
    }
    // A real request has arrived, so the slot held for an acknowledged request is freed.
    _current.reset();
    Value reply;
    try {
        reply = _call(Unpacker::unpack(p->data));
    } catch (const std::exception &e) {
        std::string text = getErrorMsg(e);
        print_line("tavik.RepChannel: error handling request:\n" + text);
        // Errors go back to the requester as the tagged 2-tuple that ReqChannel turns into
        // set_exception.
        reply = Value::tuple({Value(ERROR_HANDLING_REQUEST), Value(text)});
    } catch (...) {
        print_line("tavik.RepChannel: error handling request:\nunknown error");
        reply = Value::tuple({Value(ERROR_HANDLING_REQUEST), Value("unknown error")});
    }
    _reply(p, reply);
}

Value RepChannel::_call(const Value &request)
{
    if (!request.is_tuple() || request.size() != 3 || !request[0].is_string() ||
        !request[1].is_sequence() || !request[2].is_map())
        throw Error("Invalid request.");
    const std::string &name = request[0].as_string();
    Method method;
    {
        std::lock_guard<std::recursive_mutex> lock(_procMutex);
        auto it = _methods.find(name);
        // The name is checked again so that methods starting with an underscore are never called,
        // whatever the map holds.
        if (it == _methods.end() || name.empty() || name[0] == '_')
            throw Error("Method '" + name + "' not implemented.");
        method = it->second;
    }
    return method(request[1], request[2]);
}

void RepChannel::_reply(const PackagePtr &request, const Value &reply)
{
    try {
        // Using the request's sequence number, which is the plain request id, lets the requester
        // match the reply to its future.
        _send(Packer::pack(reply), request->source_id, request->dest_seq);
    } catch (const Error &e) {
        if (closed())
            return;
        print_line(std::string("Warning: request could not be sent:\n") + getErrorMsg(e));
    }
}

void RepChannel::_acknowledge()
{
    double t = now();
    // An acknowledged request that has not arrived within 10 s is given up, so the next
    // announcement can be acknowledged.
    if (_current && t - _currentTime > 10.0)
        _current.reset();
    // Only one announcement is acknowledged at a time, in the order they were queued.
    if (!_waiting.empty() && !_current) {
        _current = _waiting.front();
        _waiting.erase(_waiting.begin());
        _currentTime = t;
        try {
            _send("req!", _current->source_id, _current->dest_seq);
        } catch (const Error &) {
            // A closed channel acknowledges nothing.
        }
    }
}

} // namespace tavik
