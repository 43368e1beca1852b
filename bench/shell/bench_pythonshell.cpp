// The Python shell end to end: a real PythonShell offscreen with a real kernel behind a broker.
//
// Usage: shell_bench_pythonshell MODE [N] [MAX_LINES]
//   flood  N (default 1000000): "for i in range(N): print(i)" typed in the edit line; time
//          from Enter to the final prompt, and the largest gap between ticks of a 10 ms probe
//          timer on the main thread. MAX_LINES sets advanced.shellMaxLines (default: the
//          configured default), so "flood 100000 200000" keeps every line.
//   ready: time from creating the shell to its first prompt (ready for input).
// Baselines are measured by bench/shell/run_pythonshell.sh (python3 printing into a pipe).

#include "core/kernel/kernelmanager.h"
#include "core/shell/pythonshell.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <memory>

using namespace ruva;

namespace
{

kel::DictPtr benchInfo()
{
    auto info = std::make_shared<kel::Dict>(KernelInfo());
    info->set("exe", "/usr/bin/python3");
    info->set("gui", "None");
    info->set("environ", "PYTHONDONTWRITEBYTECODE=1\n");
    return info;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Sleeps until something happens, as the program's event loop does: a spinning loop
        // would take a core from the kernel on a small machine.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// CPU time of the calling (main) thread in ms: less disturbed by other work on the machine
// than the wall time.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool ready(PythonShell *shell)
{
    return shell->state() == KernelStatus::Ready && !shell->version().isEmpty() &&
           shell->promptText().startsWith(">>>");
}

void pressEnter(PythonShell *shell)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(shell, &press);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("flood");
    const long n = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long maxLines = argc > 3 ? std::atol(argv[3]) : -1;

    QTemporaryDir dir;
    Folders &f = folders();
    f.ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    f.appDataDir = dir.path() + QStringLiteral("/data");
    f.appConfigDir = dir.path() + QStringLiteral("/config");
    QDir().mkpath(f.appDataDir);
    QDir().mkpath(f.appConfigDir);
    loadConfig();
    loadThemes();
    config()->getPath("settings").toDict()->set("autoComplete", 0);
    config()->getPath("settings").toDict()->set("autoCallTip", 0);
    if (maxLines >= 0)
        config()->getPath("advanced").toDict()->set("shellMaxLines", maxLines);

    auto manager = std::make_unique<KernelManager>();
    QElapsedTimer clock;
    clock.start();
    auto shell = std::make_unique<PythonShell>(nullptr, benchInfo());
    const double constructedMs = double(clock.nsecsElapsed()) / 1e6;
    shell->resize(800, 600);
    shell->show();
    double startupInfoMs = 0;
    if (!waitFor(
            [&] {
                if (startupInfoMs == 0 && !shell->version().isEmpty())
                    startupInfoMs = double(clock.nsecsElapsed()) / 1e6;
                return ready(shell.get());
            },
            60000)) {
        std::fprintf(stderr, "the kernel did not start\n");
        return 1;
    }
    const double readyMs = double(clock.nsecsElapsed()) / 1e6;
    if (mode == QLatin1String("ready")) {
        std::printf("ready %.1f ms (shell constructed and broker asked at %.1f ms, kernel's "
                    "start-up information at %.1f ms)\n",
                    readyMs, constructedMs, startupInfoMs);
    } else {
        shell->setEditLineText(QStringLiteral("for i in range(%1): print(i)").arg(n));
        // The block needs its empty line: the second Enter sends it.
        QElapsedTimer probeClock;
        qint64 last = 0, maxGap = 0;
        QTimer probe;
        probe.setInterval(10);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = probeClock.elapsed();
            maxGap = std::max(maxGap, now - last);
            last = now;
        });
        const QString lastLine = QStringLiteral("\n%1\n").arg(n - 1);
        pressEnter(shell.get());
        shell->setEditLineText(QString());
        probeClock.start();
        probe.start();
        clock.restart();
        const double cpuStart = threadCpuMs();
        pressEnter(shell.get());
        const bool done = waitFor(
            [&] { return ready(shell.get()) && shell->outputText().endsWith(lastLine); }, 600000);
        const double floodMs = double(clock.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuStart;
        probe.stop();
        if (!done) {
            std::fprintf(stderr, "the output did not end\n");
            return 1;
        }
        std::printf("flood %ld lines, shellMaxLines %d: %.1f ms to the prompt (main thread CPU "
                    "%.1f ms), largest probe gap %lld ms, %d blocks kept\n",
                    n, BaseShell::configuredMaxLines(), floodMs, cpuMs, maxGap,
                    shell->document()->blockCount());
    }
    shell->closeShell();
    shell.reset();
    manager->terminateAll();
    return 0;
}
