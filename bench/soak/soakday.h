#pragma once
// The scripted working day: drives a real main window (its shells, editors and tools) through
// the program's own commands, cycle by cycle, and checks as it goes that every command ends
// at a prompt with the output it should have left.

#include "util/kel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace ruva
{
class MainWindow;
class PythonShell;
} // namespace ruva

namespace ruva_soak
{

// The whole day's amounts; each cycle does its share.
struct SoakSizes {
    int cycles = 100;          // one kernel restart each
    long commands = 20000;     // executed commands of every kind, completions included
    double megabytes = 200;    // printed into the console
    int kills = 20;            // kernels killed by a signal (and restarted)
    int files = 500;           // opened, edited, saved and closed
    int newShellEvery = 10;    // a cycle that closes the shell and opens a new one
    long workspaceItems = 200000; // entries of the big dict the workspace shows
};

struct SoakCounts {
    long commands = 0;
    long completions = 0;
    double megabytes = 0;
    int restarts = 0;
    int kills = 0;
    int newShells = 0;
    int files = 0;
    int toolToggles = 0;
    int workspaceRefreshes = 0;
    int stuckStatus = 0; // commands after whose prompt the status did not become "Ready"
};

class SoakDay : public QObject
{
    Q_OBJECT
public:
    SoakDay(ruva::MainWindow *window, const SoakSizes &sizes, QObject *parent = nullptr);

    // Waits for the window's first shell to reach its prompt.
    bool start();
    bool runCycle(int index);
    // Prints a last marked line and checks that it is the console's last output line.
    bool finish();

    const QString &failure() const { return _failure; }
    const SoakCounts &counts() const { return _counts; }

private:
    ruva::PythonShell *_shell() const;
    bool _fail(const QString &what);
    bool _waitFor(const std::function<bool()> &done, int timeoutMs, const QString &what);
    bool _trigger(const QString &key);
    // Types the command in the edit line and presses Enter; waits for the prompt after it and,
    // when `lastLine` is given, for that line to be the console's last output line.
    bool _execute(const QString &command, const QString &lastLine = QString());
    bool _mixedCommand(long n);
    bool _complete();
    bool _print(long bytes, int cycle);
    bool _files(int count, int cycle);
    bool _toolsAndWorkspace();
    bool _setToolsShown(bool shown);
    bool _restart(int killSignal);
    bool _newShell();
    bool _waitReady(long oldPid);
    long _kernelPid() const;

    QPointer<ruva::MainWindow> _window;
    SoakSizes _sizes;
    SoakCounts _counts;
    QString _failure;
    QString _filesDir;
    long _fileSerial = 0;
};

// The share of `total` that falls on cycle `index` of `cycles` (spread evenly, summing to the
// total).
long shareOf(double total, int index, int cycles);

} // namespace ruva_soak
