#pragma once

#include "tavik/misc.h"
#include "tavik/queues.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace tavik
{

// Seconds on a steady clock, for deadlines.
double now();

// A liveness token for objects that are not owned by a shared_ptr: an object keeps one as a
// member and binds its handlers through it; once the object (and so the token) is gone, the
// handlers are dead and never called.
class Tracker
{
public:
    Tracker() : _alive(std::make_shared<char>(0)) {}
    Tracker(const Tracker &) : _alive(std::make_shared<char>(0)) {}
    Tracker &operator=(const Tracker &) { return *this; }
    std::weak_ptr<void> weak() const { return _alive; }

private:
    std::shared_ptr<char> _alive;
};

namespace detail
{
void reportHandlerError(const std::string &name, const std::string &text);
uint64_t nextHandlerKey();
template <class M> std::string memberKey(M method)
{
    std::string k(sizeof(M), '\0');
    std::memcpy(&k[0], &method, sizeof(M));
    return k;
}
} // namespace detail

// One handler. Plain functions are held strongly; a member function of an object is held
// through a weak reference to the object, so binding never keeps the object alive, and once
// the object is gone the holder is dead and does nothing. Errors raised by the handler are
// reported ("Exception while handling event (in NAME):") and never reach the caller.
template <class... Args> class CallableObject
{
public:
    CallableObject() = default;

    // A closure or function object, held strongly. Each such holder is only equal to its own
    // copies, so keep it to unbind it later.
    template <class F> static CallableObject function(F f, std::string name = "function")
    {
        CallableObject c;
        c._fn = std::function<void(Args...)>(std::move(f));
        if (!c._fn)
            throw Error("Error: given callback is not callable.");
        c._key = "#" + std::to_string(detail::nextHandlerKey());
        c._name = std::move(name);
        return c;
    }

    // A free function; equal for the same function.
    static CallableObject plain(void (*f)(Args...), std::string name = "function")
    {
        if (!f)
            throw Error("Error: given callback is not callable.");
        CallableObject c;
        c._fn = f;
        c._key = "&" + detail::memberKey(f);
        c._name = std::move(name);
        return c;
    }

    // A member of a shared object, held weakly.
    template <class T, class M>
    static CallableObject member(const std::shared_ptr<T> &obj, M method,
                                 std::string name = "method")
    {
        CallableObject c;
        std::weak_ptr<T> weak = obj;
        c._guard = obj;
        c._guarded = true;
        c._obj = obj.get();
        c._key = detail::memberKey(method);
        c._name = std::move(name);
        c._fn = [weak, method](Args... args) {
            if (auto p = weak.lock())
                ((*p).*method)(args...);
        };
        return c;
    }

    // A member of an object that keeps a Tracker; dead once the tracker is destroyed.
    template <class T, class M>
    static CallableObject member(const Tracker &tracker, T *obj, M method,
                                 std::string name = "method")
    {
        CallableObject c;
        c._guard = tracker.weak();
        c._guarded = true;
        c._obj = obj;
        c._key = detail::memberKey(method);
        c._name = std::move(name);
        c._fn = [obj, method](Args... args) { (obj->*method)(args...); };
        return c;
    }

    // Any closure that lives as long as `guard` does; `owner` and `key` make it comparable.
    template <class F>
    static CallableObject guarded(std::weak_ptr<void> guard, F f, const void *owner = nullptr,
                                  std::string key = std::string(), std::string name = "handler")
    {
        CallableObject c;
        c._guard = std::move(guard);
        c._guarded = true;
        c._obj = owner;
        c._key = key.empty() ? "#" + std::to_string(detail::nextHandlerKey()) : key;
        c._name = std::move(name);
        c._fn = std::function<void(Args...)>(std::move(f));
        return c;
    }

    bool valid() const { return static_cast<bool>(_fn); }
    bool isdead() const { return !_fn || (_guarded && _guard.expired()); }
    bool compare(const CallableObject &other) const
    {
        return _obj == other._obj && _key == other._key;
    }
    const std::string &name() const { return _name; }

    void call(Args... args) const
    {
        if (!_fn)
            return;
        std::shared_ptr<void> keep;
        if (_guarded) {
            keep = _guard.lock();
            if (!keep)
                return;
        }
        try {
            _fn(args...);
        } catch (const std::exception &e) {
            detail::reportHandlerError(_name, getErrorMsg(e));
        } catch (...) {
            detail::reportHandlerError(_name, "unknown error");
        }
    }

private:
    std::function<void(Args...)> _fn;
    std::weak_ptr<void> _guard;
    bool _guarded = false;
    const void *_obj = nullptr;
    std::string _key;
    std::string _name;
};

// A call waiting in the event queue; for a delayed event, `deadline` says when it is posted.
class Event
{
public:
    explicit Event(std::function<void()> fn) : _fn(std::move(fn)) {}
    void dispatch() const
    {
        if (_fn)
            _fn();
    }
    double deadline = 0.0;

private:
    std::function<void()> _fn;
};
using EventPtr = std::shared_ptr<Event>;

// Queue discipline for events and the host callback.
class TavikApplication
{
public:
    TavikApplication();

    // delay > 0: later (through the timer thread); delay < 0: before all waiting events;
    // 0: at the back of the queue.
    void call_later(std::function<void()> fn, double delay = 0.0);
    // False when the queue was full and the event was dropped.
    bool post_event(EventPtr event);
    void post_event_asap(EventPtr event);
    void post_event_later(EventPtr event, double delay);
    // Runs waiting events: one with the given wait (NO_WAIT, WAIT_FOREVER or seconds), then
    // every other one without waiting, including events that handlers post meanwhile.
    void process_events(double block = NO_WAIT);
    void start_event_loop();
    void stop_event_loop();
    // The host's wake-up: called from any thread, at most once between two process_events
    // calls, when events are waiting. An empty function removes it.
    void embed_event_loop(std::function<void()> callback);
    size_t pending_events() const { return _queue.len(); }

private:
    void _wake_host();

    PackageQueue<EventPtr> _queue;
    std::atomic<bool> _inLoop{false};
    std::atomic<bool> _stopLoop{false};
    std::mutex _embedMutex;
    std::shared_ptr<std::function<void()>> _callback;
    std::atomic<bool> _armed{false};
};

// The one application object of this process.
TavikApplication &app();

inline void call_later(std::function<void()> fn, double delay = 0.0)
{
    app().call_later(std::move(fn), delay);
}
inline void process_events(double block = NO_WAIT)
{
    app().process_events(block);
}
inline void start_event_loop()
{
    app().start_event_loop();
}
inline void stop_event_loop()
{
    app().stop_event_loop();
}
inline void embed_event_loop(std::function<void()> callback)
{
    app().embed_event_loop(std::move(callback));
}

// An ordered list of handlers. emit() posts one event per live handler (any thread);
// emit_now() calls them at once (the event-processing thread only).
template <class... Args> class Signal
{
public:
    using Handler = CallableObject<Args...>;

    explicit Signal(std::string name = "signal") : _name(std::move(name)) {}
    Signal(const Signal &) = delete;
    Signal &operator=(const Signal &) = delete;

    void bind(const Handler &handler)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto &h : _handlers) {
            if (h.compare(handler)) {
                print_line("Warning: handler " + handler.name() + " already present for " + _name);
                return;
            }
        }
        _handlers.push_back(handler);
    }
    template <class T, class M>
    void bind(const std::shared_ptr<T> &obj, M method, std::string name = "method")
    {
        bind(Handler::member(obj, method, std::move(name)));
    }
    template <class T, class M>
    void bind(const Tracker &tracker, T *obj, M method, std::string name = "method")
    {
        bind(Handler::member(tracker, obj, method, std::move(name)));
    }
    // Binds a closure and returns its holder (needed to unbind it).
    template <class F> Handler bind_function(F f, std::string name = "function")
    {
        Handler h = Handler::function(std::move(f), std::move(name));
        bind(h);
        return h;
    }

    // Removes holders equal to this one and all dead ones.
    void unbind(const Handler &handler)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<Handler> keep;
        for (auto &h : _handlers)
            if (!h.compare(handler) && !h.isdead())
                keep.push_back(h);
        _handlers.swap(keep);
    }
    template <class T, class M> void unbind(const std::shared_ptr<T> &obj, M method)
    {
        unbind(Handler::member(obj, method));
    }
    void unbind()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _handlers.clear();
    }

    void emit(Args... args)
    {
        for (auto &h : _live()) {
            auto tuple = std::make_shared<std::tuple<Args...>>(args...);
            app().post_event(std::make_shared<Event>(
                [h, tuple] { std::apply([&h](auto &...a) { h.call(a...); }, *tuple); }));
        }
    }

    void emit_now(Args... args)
    {
        for (auto &h : _live())
            h.call(args...);
    }

    size_t handler_count() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _handlers.size();
    }
    const std::string &name() const { return _name; }

protected:
    // Drops dead holders and returns a copy of the live ones (called without the lock held).
    std::vector<Handler> _live()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<Handler> live;
        bool dead = false;
        for (auto &h : _handlers) {
            if (h.isdead())
                dead = true;
            else
                live.push_back(h);
        }
        if (dead)
            _handlers = live;
        return live;
    }

    std::string _name;
    mutable std::mutex _mutex;
    std::vector<Handler> _handlers;
};

// Something the timer thread fires at its deadline.
class TimerEntry
{
public:
    virtual ~TimerEntry() = default;
    double _deadline = 0.0;
    // Called by the timer thread (holding its lock) when the deadline has passed; returns
    // whether the entry stays in the list.
    virtual bool _on_timeout(double fired_at) = 0;
    // Entries the thread deletes once they leave its list (delayed events).
    virtual bool _owned_by_thread() const { return false; }
};

// The single timer thread of this process; it does not keep the process alive.
class TimerThread
{
public:
    static TimerThread &instance();
    void add(TimerEntry *entry);
    void remove(TimerEntry *entry);
    bool contains(TimerEntry *entry);
    std::mutex &mutex() { return _mutex; }
    void stop(double timeout = 1.0);

private:
    TimerThread();
    void _run();
    void _sort();

    std::mutex _mutex;
    std::condition_variable _cond;
    std::vector<TimerEntry *> _entries;
    bool _changed = false;
    bool _exit = false;
    bool _ended = false;
    std::condition_variable _endedCond;
};

// A signal without arguments that is emitted when its interval has passed: once (one-shot,
// the default) or repeatedly. Handlers run on the event-processing thread.
class Timer : public Signal<>, public TimerEntry
{
public:
    explicit Timer(double interval = 1.0, bool oneshot = true);
    ~Timer() override;

    double interval() const { return _interval; }
    void set_interval(double interval);
    bool oneshot() const { return _oneshot; }
    void set_oneshot(bool oneshot) { _oneshot = oneshot; }
    bool running();
    // Optional new interval (> 0) and one-shot flag; restarting moves the next firing.
    void start(double interval = -1.0, int oneshot = -1);
    void stop();

    bool _on_timeout(double fired_at) override;

private:
    double _interval;
    bool _oneshot;
};

} // namespace tavik
