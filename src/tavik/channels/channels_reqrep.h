#pragma once

#include "tavik/channels/channels_base.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavik
{

// A dest_seq above this marks pre-request traffic for request number dest_seq - 2^63.
constexpr uint64_t REQREP_SEQ_REF = uint64_t(1) << 63;
extern const char *const ERROR_HANDLING_REQUEST; // "tavik_ERROR_HANDLING_REQUEST"

class ReqChannel;

// The pending result of a remote call: pending -> running (acknowledged, request sent) ->
// finished or failed; pending -> cancelled. Done callbacks run on the event thread.
class Future : public std::enable_shared_from_this<Future>
{
public:
    using Ptr = std::shared_ptr<Future>;
    enum Status { PENDING = 0, RUNNING = 1, CANCELLED = 2, FAILED = 3, FINISHED = 4 };

    Future(const std::shared_ptr<ReqChannel> &channel, std::string request, uint64_t id);

    bool cancel();
    bool cancelled() const { return status() == CANCELLED; }
    bool running() const { return status() == RUNNING; }
    bool done() const { return status() >= CANCELLED; }
    int status() const;

    // Waits (running the channel's processing) up to `timeout` seconds; a negative timeout
    // waits without limit. Raises TimeoutError, CancelledError or RemoteError.
    Value result(double timeout = -1);
    // The result, or null after cancelling when it did not come in time.
    Value result_or_cancel(double timeout = 1.0);
    // The replier's error text; nothing when finished. Raises TimeoutError/CancelledError.
    std::optional<std::string> exception(double timeout = -1);
    void add_done_callback(std::function<void(Ptr)> callback);
    // No value: no limit; otherwise a positive number of seconds.
    void set_auto_cancel_timeout(std::optional<double> seconds);

    // For the channel.
    bool set_running_or_notify_cancel();
    void set_result(Value value);
    void set_exception(const std::string &text);

    uint64_t request_id() const { return _id; }
    uint64_t replier_id() const;

private:
    friend class ReqChannel;
    void _wait(double timeout);
    void _schedule_callbacks();
    bool _resend_if_needed(double t); // false when it cancelled the request

    std::weak_ptr<ReqChannel> _channel;
    std::string _request;
    uint64_t _id;
    mutable std::mutex _mutex;
    int _status = PENDING;
    Value _result;
    std::string _error;
    std::vector<std::function<void(Ptr)>> _callbacks;
    uint64_t _replier = 0;
    double _firstSend = 0.0;
    double _nextResend = 0.0;
    std::optional<double> _autoCancel = 10.0;
};

// Calls methods of a RepChannel of the same name in another context. A call never waits:
// it returns a Future. Processing of acknowledgements and replies runs at each received
// notification, at each tick of a 0.5 s timer and while a caller waits on a future.
class ReqChannel : public BaseChannel
{
public:
    using Ptr = std::shared_ptr<ReqChannel>;
    static Ptr create(const Context::Ptr &context, const std::string &slot_base);
    ReqChannel(const Context::Ptr &c, const std::string &b);
    ~ReqChannel() override;

    // Positional arguments as a list or tuple, keyword arguments as a mapping.
    Future::Ptr call(const std::string &method, const Value &args = Value::tuple(),
                     const Value &kwargs = Value::map());
    std::string kind_name() const override { return "ReqChannel"; }

    void _process_events();
    size_t _open_requests();

protected:
    std::pair<std::string, std::string> _messaging_patterns() const override
    {
        return {"req-rep", "rep-req"};
    }

private:
    friend class Future;
    void _initReq();
    void _send_control(const char *word, uint64_t id, uint64_t dest_id = 0);

    std::recursive_mutex _procMutex;
    std::map<uint64_t, Future::Ptr> _open;
    uint64_t _counter = 0;
    double _nextCheck;
    Timer _timer{0.5, false};
};

// Runs requested methods for ReqChannels of the same name. Add methods with add_method();
// every replier also offers `echo(value, sleep=0.0)`. It acknowledges one pre-request at a
// time, so several repliers share the load. Mode off, event (driven by the event thread) or
// thread (a thread of its own).
class RepChannel : public BaseChannel
{
public:
    using Ptr = std::shared_ptr<RepChannel>;
    using Method = std::function<Value(const Value &args, const Value &kwargs)>;
    static Ptr create(const Context::Ptr &context, const std::string &slot_base);
    RepChannel(const Context::Ptr &c, const std::string &b);
    ~RepChannel() override;

    // Names that begin with an underscore are not offered.
    void add_method(const std::string &name, Method method);
    void set_mode(int mode);
    void set_mode(const std::string &mode);
    int mode() const { return _mode.load(); }
    std::string kind_name() const override { return "RepChannel"; }

    void _iteration(const PackagePtr &package);
    void _acknowledge();
    void _process_events();

protected:
    std::pair<std::string, std::string> _messaging_patterns() const override
    {
        return {"rep-req", "req-rep"};
    }

private:
    Value _call(const Value &request);
    void _reply(const PackagePtr &request, const Value &reply);
    void _start_thread();

    std::recursive_mutex _procMutex;
    std::map<std::string, Method> _methods;
    std::vector<PackagePtr> _waiting;
    PackagePtr _current;
    double _currentTime = 0.0;
    std::atomic<int> _mode{0};
    std::atomic<bool> _threadRunning{false};
    Timer _timer{2.0, false};
    Signal<BaseChannel::Ptr>::Handler _eventHandler;
};

} // namespace tavik
