#include "core/calllater.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <exception>
#include <iostream>

namespace ruva {

namespace {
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
    std::lock_guard<std::mutex> lock(g_createMutex);
    d = g_dispatcher.load(std::memory_order_acquire);
    if (!d) {
        // A first call from a worker thread must still bind the dispatcher to
        // the main thread, or its callbacks would never run there.
        d = new CallLaterDispatcher();
        if (auto *app = QCoreApplication::instance())
            d->moveToThread(app->thread());
        g_dispatcher.store(d, std::memory_order_release);
    }
    return d;
}

void CallLaterDispatcher::enqueue(std::function<void()> callback, QString name)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(Entry{std::move(callback), std::move(name)});
    }
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
}

void CallLaterDispatcher::customEvent(QEvent *event)
{
    if (event->type() == WakeEvent)
        runPending();
}

int CallLaterDispatcher::runPending()
{
    int ran = 0;
    for (;;) {
        Entry entry;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_queue.empty())
                break;
            entry = std::move(_queue.front());
            _queue.pop_front();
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
    CallLaterDispatcher::instance()->enqueue(std::move(callback), name);
}

} // namespace ruva
