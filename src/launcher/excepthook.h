#pragma once
// The report for uncaught errors, and the application class that catches errors
// escaping from event handlers so that the program goes on running.

#include <QApplication>
#include <QString>
#include <QStringList>

namespace ruva
{

// The report text: a first line naming the error, then the places it passed
// through (one per line, where known), then an empty line.
QString formatExceptionReport(const QString &type, const QString &message,
                              const QStringList &frames);

// Writes the report for an uncaught error to the standard error stream.
void ruva_excepthook(const QString &type, const QString &message, const QStringList &frames);

// The places of the current call stack, innermost first (empty where the platform
// cannot tell).
QStringList currentStackFrames(int skip = 0);

// Installs the handler for errors that escape everything else (a terminate
// handler: it reports, then the process ends as it must).
void installExceptHook();

// The application class: an error escaping an event handler is reported through
// ruva_excepthook and the event loop goes on. On macOS it also turns file-open
// events into command-line requests.
class MyApp : public QApplication
{
    Q_OBJECT
public:
    MyApp(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};

} // namespace ruva
