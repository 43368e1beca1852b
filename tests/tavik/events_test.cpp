// Queues, handler holders, signals, timers and the event queue.
#include "test_util.h"

#include "tavik/core.h"
#include "tavik/events.h"
#include "tavik/queues.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tavik;
using tavik_test::waitFor;

namespace
{

struct Counter {
    int calls = 0;
    void hit() { ++calls; }
    void take(int) { ++calls; }
    void boom() { throw Error("boom"); }
    Tracker tracker;
};

// Runs the events already queued on this thread without blocking, so posted emits and call_later
// callbacks execute before the next check.
void drain()
{
    process_events(NO_WAIT);
}

} // namespace

TEST(Queues, DiscardModes)
{
    // With capacity 3 and pushes 1..4, "OLD" drops the oldest (leaving 2,3,4, so pop gives 2)
    // while "new" rejects the newest (leaving 1,2,3, so pop gives 1 and peek(-1) gives 3); "OLD"
    // shows the mode is also taken in upper case.
    PackageQueue<int> old(3, "OLD");
    PackageQueue<int> fresh(3, "new");
    for (int i = 1; i <= 4; ++i) {
        old.push(i);
        fresh.push(i);
    }
    EXPECT_EQ(old.pop(), 2);
    EXPECT_EQ(fresh.pop(), 1);
    EXPECT_EQ(fresh.peek(-1), 3);
    // Any mode other than old or new is refused at construction.
    EXPECT_THROW(PackageQueue<int>(3, "middle"), Error);
    try {
        PackageQueue<int>(3, "middle");
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Invalid discard mode.");
    }
}

TEST(Queues, InsertPopAndErrors)
{
    PackageQueue<int> q(2);
    q.push(1);
    q.push(2);
    // After 1 and 2 the queue is at its bound of 2; insert still puts 0 at the front, so len is 3
    // and full() stays true.
    q.insert(0); // never dropped, may exceed the bound
    EXPECT_EQ(q.len(), 3u);
    EXPECT_TRUE(q.full());
    EXPECT_EQ(q.peek(0), 0);
    EXPECT_EQ(q.pop(), 0);
    // An item is present, so the 0.01 s timeout is not used and 1 comes back at once.
    EXPECT_EQ(q.pop(0.01), 1);
    EXPECT_EQ(q.pop(WAIT_FOREVER), 2);
    try {
        q.pop();
        FAIL();
    } catch (const EmptyError &e) {
        EXPECT_STREQ(e.what(), "pop from an empty PackageQueue");
    }
    // On an empty queue a timed pop waits out 0.05 s and then throws, and peek has nothing to
    // show.
    EXPECT_THROW(q.pop(0.05), EmptyError);
    EXPECT_THROW(q.peek(0), Error);
    // A waiting reader is woken by a push from another thread.
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        q.push(7);
    });
    EXPECT_EQ(q.pop(WAIT_FOREVER), 7);
    t.join();
}

TEST(Queues, TinyQueueSlowsThenAppends)
{
    // N1 = 4 and N2 = 6, mode old, wait 0.2 s: from N1 on a writer waits for a reader, up to that
    // time, before appending.
    TinyPackageQueue<int> q(4, 6, "old", 0.2);
    for (int i = 0; i < 4; ++i)
        q.push(i);
    q.push(4); // at N1 without a reader: waits, then appends anyway
    EXPECT_EQ(q.len(), 5u);
    // Holding exactly N1 items, a writer waits until a reader makes room.
    std::atomic<bool> pushed{false};
    // A 30 s wait means the writer below can only return early if a pop makes room.
    TinyPackageQueue<int> slow(2, 100, "old", 30.0);
    slow.push(1);
    slow.push(2);
    std::thread writer([&] {
        slow.push(3);
        pushed = true;
    });
    // 300 ms is far below the 30 s wait, so pushed must still be false here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(pushed);
    slow.pop();
    writer.join();
    EXPECT_TRUE(pushed);
    // The pop left 1 item and the released writer added 3, giving 2.
    EXPECT_EQ(slow.len(), 2u);
    // Full at N2: discards by the mode.
    q.push(5);
    q.push(6);
    EXPECT_EQ(q.len(), 6u);
    EXPECT_EQ(q.pop(), 1);
}

TEST(Uid, StrictlyIncreasingTime)
{
    UID a, b;
    // b is made after a, so the upper 32 bits of its value must be strictly larger; 16 hex digits
    // means a 64-bit value.
    EXPECT_GT(b.get_int() >> 32, a.get_int() >> 32);
    EXPECT_NE(a.get_int() >> 32, 0u);
    EXPECT_EQ(a.get_hex().size(), 16u);
}

TEST(Signals, WeakMemberBindingNeverKeepsOrCallsTheDead)
{
    Signal<> sig("sig");
    auto obj = std::make_shared<Counter>();
    std::weak_ptr<Counter> weak = obj;
    // Binding through a shared_ptr must hold only a weak reference, as the expired check below
    // proves.
    sig.bind(obj, &Counter::hit, "hit");
    sig.emit();
    drain();
    EXPECT_EQ(obj->calls, 1);
    sig.emit(); // posted while alive, dispatched after death
    obj.reset();
    EXPECT_TRUE(weak.expired()); // binding did not keep it alive
    drain();                     // not called (would crash or count)
    sig.emit();
    // The handler whose object died is dropped rather than called, so none is left.
    EXPECT_EQ(sig.handler_count(), 0u);

    // Objects that are not shared use a tracker.
    auto *plain = new Counter();
    sig.bind(plain->tracker, plain, &Counter::hit, "hit");
    // emit_now dispatches on this thread without the queue, so no drain is needed.
    sig.emit_now();
    EXPECT_EQ(plain->calls, 1);
    delete plain;
    // Deleting the object destroys its tracker, which removes the binding before this emit.
    sig.emit_now();
    EXPECT_EQ(sig.handler_count(), 0u);
}

TEST(Signals, DuplicateBindingWarnsAndRunsOnce)
{
    Signal<int> sig("mysignal");
    auto obj = std::make_shared<Counter>();
    int sum = 0;
    // bind_function returns the handler itself so it can be bound again or unbound later.
    auto h = sig.bind_function([&](int v) { sum += v; }, "adder");
    testing::internal::CaptureStdout();
    // First binding of take; the next two lines repeat this one and the adder, and each repeat
    // only prints a warning.
    sig.bind(obj, &Counter::take, "hit");
    sig.bind(Signal<int>::Handler::member(obj, &Counter::take, "hit"));
    sig.bind(h);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: handler hit already present for mysignal"), std::string::npos);
    EXPECT_NE(out.find("Warning: handler adder already present for mysignal"), std::string::npos);
    sig.emit(5);
    drain();
    // Each handler ran once despite three bind calls: calls 1 and sum 5.
    EXPECT_EQ(obj->calls, 1);
    EXPECT_EQ(sum, 5);
    // Unbinding by handler and by object plus method leaves nothing bound.
    sig.unbind(h);
    sig.unbind(obj, &Counter::take);
    EXPECT_EQ(sig.handler_count(), 0u);
}

TEST(Signals, RaisingHandlerIsReportedAndOthersRun)
{
    Signal<> sig;
    auto obj = std::make_shared<Counter>();
    // boom is bound first; its exception is printed with the handler name and message, and hit
    // still runs afterwards.
    sig.bind(obj, &Counter::boom, "boom");
    sig.bind(obj, &Counter::hit, "hit");
    testing::internal::CaptureStdout();
    sig.emit();
    drain();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Exception while handling event (in boom):\nboom"), std::string::npos);
    EXPECT_EQ(obj->calls, 1);
}

TEST(EventQueue, OrderAsapAndOverflow)
{
    // Clears events left over from earlier tests so they cannot disturb the order checked here.
    drain();
    std::vector<int> order;
    call_later([&] { order.push_back(1); });
    call_later([&] { order.push_back(2); });
    // Priority -1 goes ahead of already queued calls, so the order is 0, 1, 2.
    call_later([&] { order.push_back(0); }, -1);
    drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    int ran = 0;
    // These 10000 calls are all accepted, the next normal call is dropped (lost stays true), yet
    // the -1 call still runs.
    for (int i = 0; i < 10000; ++i)
        call_later([&] { ++ran; });
    bool lost = true, asap = false;
    call_later([&] { lost = false; });
    call_later([&] { asap = true; }, -1);
    drain();
    EXPECT_EQ(ran, 10000);
    EXPECT_TRUE(lost);
    EXPECT_TRUE(asap);
}

TEST(EventQueue, HostIsWokenOncePerDrainAndNeverMissed)
{
    drain();
    std::atomic<int> wakes{0};
    // The hook fires when work arrives on a drained queue; further posts, even from another
    // thread, do not fire it again until a drain, and nullptr removes it.
    embed_event_loop([&] { ++wakes; });
    call_later([] {});
    call_later([] {});
    std::thread t([] { call_later([] {}); });
    t.join();
    EXPECT_EQ(wakes.load(), 1);
    drain();
    call_later([] {});
    EXPECT_EQ(wakes.load(), 2);
    drain();
    embed_event_loop(nullptr);
    call_later([] {});
    EXPECT_EQ(wakes.load(), 2);
    drain();
}

TEST(EventQueue, DelayedCallsAndStopEventLoop)
{
    drain();
    bool fired = false;
    call_later([&] { fired = true; }, 0.05);
    EXPECT_TRUE(waitFor([&] { return fired; }));

    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop_event_loop();
    });
    // The stopper thread ends the loop after 100 ms from outside it.
    start_event_loop(); // returns once stopped, without waiting out its 3 s pass
    stopper.join();
}

TEST(Timers, OneShotAndRepeating)
{
    // One interval argument gives a one-shot timer: it fires once and then reports not running.
    Timer once(0.05);
    int onceCalls = 0;
    once.bind_function([&] { ++onceCalls; });
    once.start();
    EXPECT_TRUE(once.running());
    EXPECT_TRUE(waitFor([&] { return onceCalls == 1; }));
    tavik_test::settle(0.15);
    EXPECT_EQ(onceCalls, 1);
    EXPECT_FALSE(once.running());

    // false makes it repeat every 0.02 s until stopped.
    Timer rep(0.02, false);
    int repCalls = 0;
    rep.bind_function([&] { ++repCalls; });
    rep.start();
    EXPECT_TRUE(waitFor([&] { return repCalls >= 3; }));
    EXPECT_TRUE(rep.running());
    // A restart never lets the timer fire before restart + interval.
    rep.start(5.0);
    drain();
    int before = repCalls;
    tavik_test::settle(0.2);
    EXPECT_EQ(repCalls, before);
    rep.stop();
    EXPECT_FALSE(rep.running());
    try {
        rep.set_interval(0);
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "interval must be larger than 0.");
    }
}

TEST(Timers, DestroyedTimerIsUnregistered)
{
    int calls = 0;
    {
        // The timer is destroyed before its first 0.2 s tick, so no callback may arrive
        // afterwards.
        Timer t(0.2, false);
        t.bind_function([&] { ++calls; });
        t.start();
    }
    tavik_test::settle(0.3);
    EXPECT_EQ(calls, 0);
}
