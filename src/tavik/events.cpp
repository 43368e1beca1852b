/*
 * Runs the process-wide event queue and the timers. Events posted from any thread enter the
 * application's queue, and process_events dispatches them on the calling thread. An embedding
 * callback, re-armed at each processing round, is called once by the next post so that a host loop
 * can wake. One detached timer thread keeps its entries sorted by deadline, fires the earliest
 * when it is due, and then either re-sorts it or drops it. Delayed events and Timers both run on
 * it, with the timer mutex guarding their deadlines.
 */
#include "tavik/events.h"

#include <algorithm>
#include <chrono>

namespace tavik
{

double now()
{
    using namespace std::chrono;
    // The steady clock is unaffected by wall-clock changes; every deadline in this file is
    // measured against it.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace detail
{

void reportHandlerError(const std::string &name, const std::string &text)
{
    print_line("Exception while handling event (in " + name + "):\n" + text);
}

uint64_t nextHandlerKey()
{
    static std::atomic<uint64_t> counter{0};
    // Keys start at 1 and are unique across threads.
    return ++counter;
}

} // namespace detail

// --- application

TavikApplication::TavikApplication() : _queue(10000, "new")
{
}

TavikApplication &app()
{
    // Never destroyed: threads may post events while the process exits.
    static TavikApplication *theApp = new TavikApplication();
    return *theApp;
}

void TavikApplication::call_later(std::function<void()> fn, double delay)
{
    auto handler = CallableObject<>::function(std::move(fn), "call_later");
    auto event = std::make_shared<Event>([handler] { handler.call(); });
    // A positive delay goes through the timer thread, a negative one through post_event_asap, and
    // zero through the ordinary queue.
    if (delay > 0)
        post_event_later(event, delay);
    else if (delay < 0)
        post_event_asap(event);
    else
        post_event(event);
}

bool TavikApplication::post_event(EventPtr event)
{
    // The push result is returned so the caller knows whether the queue kept the event.
    bool kept = _queue.push(std::move(event));
    _wake_host();
    return kept;
}

void TavikApplication::post_event_asap(EventPtr event)
{
    _queue.insert(std::move(event));
    _wake_host();
}

namespace
{

class DelayedEvent : public TimerEntry
{
public:
    explicit DelayedEvent(EventPtr event) : _event(std::move(event)) {}
    bool _on_timeout(double) override
    {
        // Returning false makes the timer thread remove this entry and, since it is owned by the
        // thread, delete it.
        app().post_event(_event);
        return false;
    }
    bool _owned_by_thread() const override { return true; }

private:
    EventPtr _event;
};

} // namespace

void TavikApplication::post_event_later(EventPtr event, double delay)
{
    event->deadline = now() + delay;
    // The entry is owned by the timer thread, which deletes it after it fires.
    auto *entry = new DelayedEvent(event);
    entry->_deadline = event->deadline;
    TimerThread::instance().add(entry);
}

void TavikApplication::process_events(double block)
{
    {
        // Re-arming at each round means the first post after this point calls the callback once.
        std::lock_guard<std::mutex> lock(_embedMutex);
        if (_callback)
            _armed = true;
    }
    EventPtr event;
    // The call waits up to `block` seconds for the first event only, then drains the rest without
    // waiting.
    if (!_queue.try_pop(event, block))
        return;
    event->dispatch();
    while (_queue.try_pop(event, NO_WAIT))
        event->dispatch();
}

void TavikApplication::start_event_loop()
{
    // Only one loop runs at a time; a nested or concurrent call returns at once. The Leave guard
    // clears the flag even if a dispatch throws.
    if (_inLoop.exchange(true))
        return;
    _stopLoop = false;
    struct Leave {
        std::atomic<bool> &flag;
        ~Leave() { flag = false; }
    } leave{_inLoop};
    while (!_stopLoop)
        process_events(3.0);
}

void TavikApplication::stop_event_loop()
{
    // Only the first call posts. The event carries no function and serves to wake a loop that is
    // waiting in process_events so it can see the flag.
    if (!_stopLoop.exchange(true))
        post_event(std::make_shared<Event>(nullptr));
}

void TavikApplication::embed_event_loop(std::function<void()> callback)
{
    std::lock_guard<std::mutex> lock(_embedMutex);
    if (callback) {
        _callback = std::make_shared<std::function<void()>>(std::move(callback));
        _armed = true;
    } else {
        _callback.reset();
        _armed = false;
    }
}

void TavikApplication::_wake_host()
{
    // The exchange means only one of several concurrent posts calls the callback; it stays
    // disarmed until process_events arms it again.
    if (!_armed.exchange(false))
        return;
    std::shared_ptr<std::function<void()>> cb;
    {
        std::lock_guard<std::mutex> lock(_embedMutex);
        // The callback is copied under the lock and called outside it, so it may post events or
        // replace itself.
        cb = _callback;
    }
    if (cb && *cb)
        (*cb)();
}

// --- timer thread

TimerThread &TimerThread::instance()
{
    static TimerThread *theTimerThread = new TimerThread();
    return *theTimerThread;
}

TimerThread::TimerThread()
{
    // The thread is detached and the instance is never destroyed, so _run's use of `this` stays
    // valid.
    std::thread(&TimerThread::_run, this).detach();
}

void TimerThread::_sort()
{
    // The stable sort keeps entries with equal deadlines in the order they were added.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](TimerEntry *a, TimerEntry *b) { return a->_deadline < b->_deadline; });
}

void TimerThread::add(TimerEntry *entry)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Adding an entry twice does not duplicate it, but the list is still re-sorted, so
        // Timer::start can move an existing entry to its new deadline.
        if (std::find(_entries.begin(), _entries.end(), entry) == _entries.end())
            _entries.push_back(entry);
        _sort();
        _changed = true;
    }
    _cond.notify_all();
}

void TimerThread::remove(TimerEntry *entry)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _entries.erase(std::remove(_entries.begin(), _entries.end(), entry), _entries.end());
        _changed = true;
    }
    _cond.notify_all();
}

bool TimerThread::contains(TimerEntry *entry)
{
    std::lock_guard<std::mutex> lock(_mutex);
    return std::find(_entries.begin(), _entries.end(), entry) != _entries.end();
}

void TimerThread::stop(double timeout)
{
    std::unique_lock<std::mutex> lock(_mutex);
    _exit = true;
    _cond.notify_all();
    // Waits up to `timeout` seconds for _run to set _ended.
    _endedCond.wait_for(lock, std::chrono::duration<double>(timeout), [this] { return _ended; });
}

void TimerThread::_run()
{
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_exit) {
        _changed = false;
        if (_entries.empty()) {
            _cond.wait(lock, [this] { return _exit || _changed; });
        } else {
            // The thread sleeps until the earliest deadline or until an add, remove or stop wakes
            // it.
            double wait = _entries.front()->_deadline - now();
            if (wait > 0)
                _cond.wait_for(lock, std::chrono::duration<double>(wait),
                               [this] { return _exit || _changed; });
        }
        if (_exit)
            break;
        // After any add or remove, the loop starts over to recompute the wait from the new front
        // entry.
        if (_changed)
            continue;
        if (_entries.empty())
            continue;
        TimerEntry *first = _entries.front();
        double t = now();
        if (first->_deadline > t)
            continue;
        // The callback runs with the timer mutex held, which is why Timer::_on_timeout writes
        // _deadline without locking.
        bool stays = first->_on_timeout(t);
        if (!stays) {
            _entries.erase(std::find(_entries.begin(), _entries.end(), first));
            if (first->_owned_by_thread())
                delete first;
        } else {
            _sort();
        }
    }
    _ended = true;
    _endedCond.notify_all();
}

// --- timer

Timer::Timer(double interval, bool oneshot) : Signal<>("Timer"), _interval(1.0), _oneshot(oneshot)
{
    set_interval(interval);
}

Timer::~Timer()
{
    stop();
}

void Timer::set_interval(double interval)
{
    // The negated comparison also rejects NaN.
    if (!(interval > 0))
        throw Error("interval must be larger than 0.");
    _interval = interval;
}

bool Timer::running()
{
    std::lock_guard<std::mutex> lock(TimerThread::instance().mutex());
    // _deadline is read under the timer mutex because the timer thread writes it; 0 means stopped.
    return _deadline != 0.0;
}

void Timer::start(double interval, int oneshot)
{
    // An interval of -1 keeps the current one, and a negative oneshot keeps the current mode.
    if (interval != -1.0)
        set_interval(interval);
    if (oneshot >= 0)
        _oneshot = oneshot != 0;
    {
        std::lock_guard<std::mutex> lock(TimerThread::instance().mutex());
        // The deadline is set before add so the entry is sorted into its place.
        _deadline = now() + _interval;
    }
    TimerThread::instance().add(this);
}

void Timer::stop()
{
    // The entry is removed from the thread first, so it cannot fire after running() has turned
    // false.
    TimerThread::instance().remove(this);
    std::lock_guard<std::mutex> lock(TimerThread::instance().mutex());
    _deadline = 0.0;
}

bool Timer::_on_timeout(double fired_at)
{
    emit();
    if (_oneshot) {
        _deadline = 0.0;
        return false;
    }
    // The next deadline counts from the firing time; for example, with an interval of 0.5 and a
    // firing at 10.02, the next deadline is 10.52.
    _deadline = fired_at + _interval;
    return true;
}

} // namespace tavik
