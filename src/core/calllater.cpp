#include "core/calllater.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>

namespace ruva
{

namespace
{

struct Entry {
    std::function<void()> callback;
    QString name;
};

// The queue outlives the dispatcher object and exists before it, so that calls
// made before the application object (the command server starts that early) are
// kept and run once the event loop can run them.
struct Queue {
    std::mutex mutex;
    std::deque<Entry> entries;
};

Queue &queue()
{
    static Queue *q = new Queue;
    return *q;
}

std::atomic<CallLaterDispatcher *> g_dispatcher{nullptr};
std::mutex g_createMutex;

} // namespace

CallLaterDispatcher::CallLaterDispatcher(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("callLaterDispatcher"));
}

CallLaterDispatcher *CallLaterDispatcher::instance()
{
    CallLaterDispatcher *d = g_dispatcher.load(std::memory_order_acquire);
    if (d)
        return d;
    auto *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(g_createMutex);
        d = g_dispatcher.load(std::memory_order_acquire);
        if (d)
            return d;
        // A first call from a worker thread must still bind the dispatcher to the
        // main thread, or its callbacks would never run there.
        d = new CallLaterDispatcher();
        d->moveToThread(app->thread());
        g_dispatcher.store(d, std::memory_order_release);
        std::lock_guard<std::mutex> qlock(queue().mutex);
        pending = !queue().entries.empty();
    }
    if (pending)
        QCoreApplication::postEvent(d, new QEvent(WakeEvent));
    return d;
}

void CallLaterDispatcher::enqueue(std::function<void()> callback, QString name)
{
    {
        Queue &q = queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        q.entries.push_back(Entry{std::move(callback), std::move(name)});
    }
    if (CallLaterDispatcher *d = instance())
        QCoreApplication::postEvent(d, new QEvent(WakeEvent));
}

void CallLaterDispatcher::customEvent(QEvent *event)
{
    if (event->type() == WakeEvent)
        runPending();
}

int CallLaterDispatcher::runPending()
{
    int ran = 0;
    Queue &q = queue();
    for (;;) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.entries.empty())
                break;
            entry = std::move(q.entries.front());
            q.entries.pop_front();
        }
        ++ran;
        // The lock is released while the callback runs: it may schedule more.
        const QString name = entry.name.isEmpty() ? QStringLiteral("<callback>") : entry.name;
        try {
            entry.callback();
        } catch (const std::exception &e) {
            std::cerr << callbackFailedMessage(name, QString::fromUtf8(e.what())).toStdString()
                      << std::endl;
        } catch (...) {
            std::cerr << callbackFailedMessage(name, QStringLiteral("unknown error")).toStdString()
                      << std::endl;
        }
    }
    return ran;
}

QString callbackFailedMessage(const QString &callback, const QString &error)
{
    return QStringLiteral("callback failed: %1:\n%2").arg(callback, error);
}

void callLater(std::function<void()> callback, const QString &name)
{
    CallLaterDispatcher::enqueue(std::move(callback), name);
}

} // namespace ruva
