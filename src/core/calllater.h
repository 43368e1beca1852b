#pragma once
// Deferred calls: run a function later on the main thread.
//
// `callLater` may be called from any thread. Entries go into one locked
// first-in-first-out queue and a posted event wakes the dispatcher, which lives
// on the main thread and runs every queued entry in call order. An entry that
// throws is logged ("callback failed: ...") and the others still run.

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>

namespace ruva
{

class CallLaterDispatcher : public QObject
{
    Q_OBJECT
public:
    // The single dispatcher, created on first use once an application object
    // exists, and bound to the application's main thread. Null before that: calls
    // made so early wait in the queue until the dispatcher is created.
    static CallLaterDispatcher *instance();

    // Appends an entry and posts one wake-up event. Thread-safe.
    static void enqueue(std::function<void()> callback, QString name);

    // Runs the queued entries now (main thread only); returns how many ran.
    int runPending();

    static const QEvent::Type WakeEvent = QEvent::User;

protected:
    void customEvent(QEvent *event) override;

private:
    explicit CallLaterDispatcher(QObject *parent = nullptr);
};

// Formats the log line of a failed deferred call.
QString callbackFailedMessage(const QString &callback, const QString &error);

// Schedules `callback` on the main thread; `name` identifies it in the failure log.
// Arguments travel in the callback's captures (copied at the time of the call).
void callLater(std::function<void()> callback, const QString &name = QString());

} // namespace ruva
