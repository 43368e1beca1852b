/*
 * Tests callLater, which queues a callback to run later on the main thread's event loop. A
 * callback never runs inside the call itself, and calls from one thread keep their order even when
 * many threads post at once. A callback that throws is reported on standard output and the rest
 * still run, and a callback may queue more. processUntil pumps events with a 20-second cap, so a
 * stuck dispatcher fails the test instead of hanging it.
 */
#include "core/calllater.h"

#include "support/testapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace ruva;

namespace
{

// Processes events until `done` holds (or a generous limit passes).
template <class F> void processUntil(F done)
{
    QElapsedTimer t;
    t.start();
    // Each round processes events for at most 50 ms before the condition is checked again.
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST(CallLater, RunsLaterOnTheMainThreadNotDuringTheCall)
{
    ruva_test::app();
    bool ran = false;
    std::thread::id where;
    callLater([&] {
        ran = true;
        where = std::this_thread::get_id();
    });
    // Right after callLater returns, the callback must not have run.
    EXPECT_FALSE(ran);
    processUntil([&] { return ran; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(CallLater, CallsFromAnotherThreadRunInCallOrder)
{
    ruva_test::app();
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            callLater([&order, i] { order.push_back(i); });
    });
    worker.join(); // all three are queued before the main thread runs any
    processUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(CallLater, ManyThreadsKeepEachThreadsOrderAndLoseNothing)
{
    ruva_test::app();
    // 4 threads times 2000 calls gives 8000 callbacks. Each callback runs on the main thread, so
    // seen[t] needs no lock.
    const int threads = 4, perThread = 2000;
    std::vector<std::vector<int>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&seen, t] {
            for (int i = 0; i < perThread; ++i)
                callLater([&seen, t, i] { seen[t].push_back(i); });
        });
    for (auto &w : workers)
        w.join();
    processUntil([&] {
        for (auto &s : seen)
            if (int(s.size()) < perThread)
                return false;
        return true;
    });
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(int(seen[t].size()), perThread);
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(seen[t][i], i);
    }
}

TEST(CallLater, FailingCallbackIsLoggedAndTheOthersStillRun)
{
    ruva_test::app();
    std::ostringstream err;
    std::streambuf *old = std::cout.rdbuf(err.rdbuf());
    std::vector<int> order;
    callLater([&] { order.push_back(1); });
    callLater([] { throw std::runtime_error("boom"); }, QStringLiteral("exploding"));
    // A non-standard exception is reported as "unknown error". A callback given no name is shown
    // as "<callback>".
    callLater([] { throw 42; });
    callLater([&] { order.push_back(4); });
    // Only two entries are expected, because callbacks 2 and 3 throw.
    processUntil([&] { return order.size() == 2; });
    std::cout.rdbuf(old);
    EXPECT_EQ(order, (std::vector<int>{1, 4}));
    EXPECT_NE(err.str().find("callback failed: exploding:\nboom"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("callback failed: <callback>:\nunknown error"), std::string::npos);
}

TEST(CallLater, CallbackMayScheduleMore)
{
    ruva_test::app();
    std::vector<int> order;
    // The nested call is queued while callback 1 runs, after callback 2 was already queued, so it
    // runs third.
    callLater([&] {
        order.push_back(1);
        callLater([&] { order.push_back(3); });
    });
    callLater([&] { order.push_back(2); });
    processUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
