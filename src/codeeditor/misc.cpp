#include "codeeditor/misc.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <cstdio>
#include <deque>

namespace codeeditor
{

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

namespace
{

// The hidden object on the main thread that drains the queue when a posted event arrives.
class CallLaterReceiver : public QObject
{
public:
    struct Item {
        QString name;
        std::function<void()> callback;
    };

    void push(Item item)
    {
        QMutexLocker lock(&_mutex);
        _queue.push_back(std::move(item));
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        for (;;) {
            Item item;
            {
                QMutexLocker lock(&_mutex);
                if (_queue.empty())
                    break;
                item = std::move(_queue.front());
                _queue.pop_front();
            }
            try {
                item.callback();
            } catch (const std::exception &err) {
                printLine(QStringLiteral("callback failed: %1:\n%2")
                              .arg(item.name, QString::fromUtf8(err.what())));
            } catch (...) {
                printLine(QStringLiteral("callback failed: %1:\nunknown error").arg(item.name));
            }
        }
        return true;
    }

private:
    QMutex _mutex;
    std::deque<Item> _queue;
};

CallLaterReceiver *receiver()
{
    static QMutex mutex;
    static QPointer<CallLaterReceiver> instance;
    QMutexLocker lock(&mutex);
    if (!instance) {
        instance = new CallLaterReceiver;
        // Created by whichever thread calls first, it must live on the main thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            instance->moveToThread(app->thread());
    }
    return instance;
}

} // namespace

void callLaterNamed(const QString &name, std::function<void()> callback)
{
    CallLaterReceiver *r = receiver();
    r->push({name, std::move(callback)});
    QCoreApplication::postEvent(r, new QEvent(QEvent::User));
}

} // namespace codeeditor
