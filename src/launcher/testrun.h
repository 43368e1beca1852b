#pragma once
// The automatic test run (--test): after about five seconds the main window is
// closed through its normal closing path and a line is left in the log file.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace ruva
{

class MainWindow;

class TestRun : public QObject
{
    Q_OBJECT
public:
    explicit TestRun(MainWindow *window, QObject *parent = nullptr);

    // Starts the repeating 500 ms timer.
    void start();

    double limitSeconds() const { return _limit; }
    void setLimitSeconds(double seconds) { _limit = seconds; }

public slots:
    void testrunTimerCallback();

private:
    QPointer<MainWindow> _window;
    QTimer _timer;
    QElapsedTimer _elapsed;
    double _limit = 5.0;
};

// "Stopping after {} s" with the elapsed seconds.
QString stoppingAfterText(double seconds);

} // namespace ruva
