// Deferred calls made before the application object exists (the command server's
// thread starts that early) wait and then run on the main thread, in order.

#include "core/calllater.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ruva;

TEST(CallLaterEarly, CallsBeforeTheApplicationRunOnTheMainThreadLater)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    std::vector<int> order;
    std::vector<std::thread::id> where;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            callLater([&, i] {
                order.push_back(i);
                where.push_back(std::this_thread::get_id());
            });
    });
    worker.join();
    EXPECT_EQ(CallLaterDispatcher::instance(), nullptr);

    int argc = 1;
    char name[] = "early";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_NE(CallLaterDispatcher::instance(), nullptr);
    EXPECT_EQ(CallLaterDispatcher::instance()->thread(), app.thread());
    callLater([&] { order.push_back(4); });

    QElapsedTimer t;
    t.start();
    while (order.size() < 4 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    for (const auto &id : where)
        EXPECT_EQ(id, std::this_thread::get_id());
}
