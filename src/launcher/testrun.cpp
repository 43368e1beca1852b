/*
 * Closes the main window once more than a time limit has passed, checking on a repeating 500 ms
 * timer that runs only after start(). Each tick logs the elapsed time; the final one also logs the
 * first shell's state and appends the stopping line directly to the file named by RUVA_LOG.
 */
#include "launcher/testrun.h"

#include "core/app.h"
#include "core/shell/pythonshell.h"
#include "core/shell/shellstackwidget.h"
#include "core/window/mainwindow.h"
#include "util/logging.h"

#include <cstdio>

namespace ruva
{

QString stoppingAfterText(double seconds)
{
    // Three decimals: 5.25 seconds gives "Stopping after 5.250 s".
    return QStringLiteral("Stopping after %1 s").arg(seconds, 0, 'f', 3);
}

TestRun::TestRun(MainWindow *window, QObject *parent) : QObject(parent), _window(window)
{
    _timer.setInterval(500);
    connect(&_timer, &QTimer::timeout, this, &TestRun::testrunTimerCallback);
}

void TestRun::start()
{
    _elapsed.start();
    _timer.start();
}

void TestRun::testrunTimerCallback()
{
    const double seconds = _elapsed.nsecsElapsed() / 1e9;
    logLine(QStringLiteral("*** testrunTimerCallback: ") + QString::number(seconds, 'f', 3) +
            QStringLiteral(" s ***"));
    // With the default limit of 5.0 the window closes at the first tick after more than five
    // seconds, about 5.5 s.
    if (seconds <= _limit)
        return;
    _timer.stop();
    // What became of the first shell tells whether the whole chain (broker, kernel) ran.
    ShellStackWidget *shells = app().shells.get();
    PythonShell *shell = shells ? shells->getCurrentShell() : nullptr;
    logLine(QStringLiteral("First shell: ") +
            (shell ? QString::fromLatin1(shell->state().text()) : QStringLiteral("none")));
    const QString text = stoppingAfterText(seconds);
    logLine(text);
    const QByteArray logPath = qgetenv("RUVA_LOG");
    if (!logPath.isEmpty()) {
        // Opened in append mode so earlier log content is kept.
        if (FILE *f = std::fopen(logPath.constData(), "ab")) {
            const QByteArray line = text.toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), f);
            std::fclose(f);
        }
    }
    // The guard is null if the window was destroyed before the limit.
    if (_window)
        _window->close();
}

} // namespace ruva
