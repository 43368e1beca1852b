#include "codeeditor/misc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <cstdio>
#include <deque>
#include <iostream>

namespace codeeditor
{

void printLine(const QString &line)
{
    // Through the C++ stream, which the host program may capture into its log.
    std::cout << line.toStdString() << std::endl;
}

namespace
{

struct Entry {
    QString name;
    std::function<void()> callback;
};

// Never destroyed: worker threads may still queue calls while the process exits.
struct Queue {
    QMutex mutex;
    std::deque<Entry> entries;
};

Queue &queue()
{
    static Queue *q = new Queue;
    return *q;
}

std::atomic<CallLaterDispatcher *> g_dispatcher{nullptr};

} // namespace

CallLaterDispatcher *CallLaterDispatcher::instance()
{
    if (CallLaterDispatcher *d = g_dispatcher.load(std::memory_order_acquire))
        return d;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    static QMutex createMutex;
    bool pending = false;
    CallLaterDispatcher *d = nullptr;
    {
        QMutexLocker lock(&createMutex);
        d = g_dispatcher.load(std::memory_order_acquire);
        if (d)
            return d;
        // A first call from a worker thread must still bind the dispatcher to the main
        // thread, or its callbacks would never run there.
        d = new CallLaterDispatcher;
        d->moveToThread(app->thread());
        g_dispatcher.store(d, std::memory_order_release);
        QMutexLocker qlock(&queue().mutex);
        pending = !queue().entries.empty();
    }
    if (pending)
        QCoreApplication::postEvent(d, new QEvent(WakeEvent));
    return d;
}

bool CallLaterDispatcher::event(QEvent *e)
{
    if (e->type() != WakeEvent)
        return QObject::event(e);
    runPending();
    return true;
}

int CallLaterDispatcher::runPending()
{
    int ran = 0;
    Queue &q = queue();
    for (;;) {
        Entry entry;
        {
            QMutexLocker lock(&q.mutex);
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
        } catch (const std::exception &err) {
            printLine(QStringLiteral("callback failed: %1:\n%2")
                          .arg(name, QString::fromUtf8(err.what())));
        } catch (...) {
            printLine(QStringLiteral("callback failed: %1:\nunknown error").arg(name));
        }
    }
    return ran;
}

void callLaterNamed(const QString &name, std::function<void()> callback)
{
    {
        Queue &q = queue();
        QMutexLocker lock(&q.mutex);
        q.entries.push_back(Entry{name, std::move(callback)});
    }
    if (CallLaterDispatcher *d = CallLaterDispatcher::instance())
        QCoreApplication::postEvent(d, new QEvent(CallLaterDispatcher::WakeEvent));
}

} // namespace codeeditor
