#pragma once
// Small helpers of the editor component: its error type, its warning output (single lines on
// standard output, which the application's log captures) and callLater, which defers a call to
// the main thread's event loop from any thread.

#include <QEvent>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>

namespace codeeditor
{

// A failure that the caller has to know about; what() holds the exact message.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Writes one line to standard output.
void printLine(const QString &line);

// Runs `callback` later on the main thread. Callable from any thread; callbacks run in the
// order of the calls. A failing callback prints "callback failed: {name}:" and the reason, and
// the queue keeps draining. `name` is the printable form used in that message.
// The program shares this one queue, so deferred calls of the editor and of the rest of the
// program run in one order.
void callLaterNamed(const QString &name, std::function<void()> callback);

// The hidden object on the main thread that drains the deferred-call queue when its posted
// event arrives. The queue exists before the object and before the application object, so
// calls made that early (a server thread may start first) wait and run once it exists.
class CallLaterDispatcher : public QObject
{
public:
    // The single dispatcher, created on first use once an application object exists and
    // bound to the application's thread; null before that.
    static CallLaterDispatcher *instance();

    // Runs the queued entries now (main thread only); returns how many ran.
    int runPending();

    static const QEvent::Type WakeEvent = QEvent::User;

protected:
    bool event(QEvent *e) override;

private:
    CallLaterDispatcher() = default;
};

template <typename F, typename... Args> void callLater(F &&callback, Args &&...args)
{
    callLaterNamed(
        QStringLiteral("<callback>"),
        [f = std::forward<F>(callback),
         tup = std::make_tuple(std::forward<Args>(args)...)]() mutable { std::apply(f, tup); });
}

} // namespace codeeditor
