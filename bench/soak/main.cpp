// The soak run: a sped-up working day against the real program. A main window with its
// shells, kernels, editors and tools runs offscreen in this process and is driven through
// the program's own commands (see soakday.h); after every cycle the process's memory and
// handles go into a CSV file. At the end the window closes as a user would close it, and the
// run checks its goals:
//   - after the warm-up cycles, memory (RSS) grows by at most --max-growth percent;
//   - open files, sockets and threads do not grow;
//   - no process started by the run is left, and the run's temporary folder is empty;
//   - every command's output arrived (each check of a last line passed).
// Exit status 0 when all hold.
//
// Usage: ruva_soak [--short] [--cycles N] [--commands N] [--megabytes N] [--kills N]
//                  [--files N] [--warmup N] [--max-growth PCT] [--csv FILE]
// Without --short the amounts are a full day's (100 cycles, 20,000 commands, 200 MB, 20
// kills, 500 files); --short is the CI form.

#include "processprobe.h"
#include "soakday.h"

#include "core/app.h"
#include "core/calllater.h"
#include "core/kernel/kernelinfo.h"
#include "core/kernel/kernelmanager.h"
#include "core/messagebox.h"
#include "core/window/mainwindow.h"
#include "launcher/excepthook.h"
#include "tools/toolmanager.h"
#include "util/config.h"
#include "util/folders.h"
#include "util/themes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace ruva;
using namespace ruva_soak;

namespace
{

const char *const MarkVariable = "RUVA_SOAK_RUN";

struct Options {
    SoakSizes sizes;
    int warmup = 10;
    double maxGrowth = 10;
    QString csv;
};

bool parseOptions(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") {
            o->sizes.cycles = 10;
            o->sizes.commands = 600;
            o->sizes.megabytes = 10;
            o->sizes.kills = 2;
            o->sizes.files = 30;
            o->sizes.newShellEvery = 5;
            o->sizes.workspaceItems = 50000;
            o->warmup = 3;
            o->maxGrowth = 50;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (arg == "--cycles")
            o->sizes.cycles = std::atoi(value);
        else if (arg == "--commands")
            o->sizes.commands = std::atol(value);
        else if (arg == "--megabytes")
            o->sizes.megabytes = std::atof(value);
        else if (arg == "--kills")
            o->sizes.kills = std::atoi(value);
        else if (arg == "--files")
            o->sizes.files = std::atoi(value);
        else if (arg == "--warmup")
            o->warmup = std::atoi(value);
        else if (arg == "--max-growth")
            o->maxGrowth = std::atof(value);
        else if (arg == "--csv")
            o->csv = QString::fromLocal8Bit(value);
        else
            return false;
    }
    // Each cycle has five fixed commands besides its share of mixed ones.
    return o->sizes.cycles > 0 && o->warmup >= 1 && o->warmup < o->sizes.cycles &&
           o->sizes.commands >= 6L * o->sizes.cycles && o->sizes.kills <= o->sizes.cycles;
}

kel::DictPtr shellConfig()
{
    auto info = std::make_shared<kel::Dict>(KernelInfo());
    info->set("name", "python3");
    info->set("exe", "/usr/bin/python3");
    info->set("gui", "None");
    // The kernel runs from the source tree; keep it free of compiled files.
    info->set("environ", "PYTHONDONTWRITEBYTECODE=1\n");
    return info;
}

struct Row {
    int cycle;
    double seconds;
    SoakCounts counts;
    ProcessSample sample;
};

QString csvLine(const Row &r)
{
    const SoakCounts &c = r.counts;
    const ProcessSample &s = r.sample;
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15\n")
        .arg(r.cycle)
        .arg(r.seconds, 0, 'f', 1)
        .arg(c.commands)
        .arg(c.megabytes, 0, 'f', 1)
        .arg(c.restarts)
        .arg(c.kills)
        .arg(c.newShells)
        .arg(c.files)
        .arg(c.toolToggles)
        .arg(s.rssKb)
        .arg(s.heapKb)
        .arg(s.heapTotalKb)
        .arg(s.fds)
        .arg(s.sockets)
        .arg(s.threads);
}

void say(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--short] [--cycles N] [--commands N] [--megabytes N] "
                             "[--kills N] [--files N] [--warmup N] [--max-growth PCT] "
                             "[--csv FILE]\n",
                     argv[0]);
        return 2;
    }

    // A folder of the run's own: the user's folders in one part, the temporary folder of this
    // process and of every kernel in the other, so that whatever is left there at the end was
    // left by the run.
    const QString base = qEnvironmentVariableIsSet("TMPDIR") ? qEnvironmentVariable("TMPDIR")
                                                               : QStringLiteral("/tmp");
    QByteArray rootTemplate = QFile::encodeName(base + QStringLiteral("/ruva-soak-XXXXXX"));
    if (!mkdtemp(rootTemplate.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const QString root = QFile::decodeName(rootTemplate);
    const QString tempDir = root + QStringLiteral("/tmp");
    const QString home = root + QStringLiteral("/home");
    QDir().mkpath(tempDir);
    QDir().mkpath(home + QStringLiteral("/data"));
    QDir().mkpath(home + QStringLiteral("/config"));
    qputenv("TMPDIR", QFile::encodeName(tempDir));
    const QString mark = QStringLiteral("%1-%2").arg(getpid()).arg(QDateTime::currentMSecsSinceEpoch());
    qputenv(MarkVariable, mark.toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Qt's runtime folder would otherwise land in the temporary folder under watch.
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QString runtime = home + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    // The window opens the files named on its command line: it gets none of the run's options.
    int appArgc = 1;
    MyApp application(appArgc, argv);
    CallLaterDispatcher::instance();
    Folders &f = folders();
    f.ruvaDir = QStringLiteral(RUVA_SOURCE_DIR);
    f.appDataDir = home + QStringLiteral("/data");
    f.appConfigDir = home + QStringLiteral("/config");
    loadConfig();
    loadThemes();
    config()->set("shellConfigs2", kel::Value(kel::List{kel::Value(shellConfig())}));
    MainWindow::setSplashSeconds(0);

    // Nothing in the day should ask the user anything; a question is answered as Escape would
    // and counted against the run.
    QStringList questions;
    ask::setHandler([&questions](QWidget *, const Question &q) {
        questions << q.title + QStringLiteral(": ") + q.text;
        Answer answer;
        answer.button = q.kind == Question::Choice ? q.escapeChoice : int(QMessageBox::Cancel);
        return answer;
    });

    QFile csv(options.csv);
    QTextStream csvOut(&csv);
    if (!options.csv.isEmpty()) {
        if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "cannot write %s\n", argv[0]);
            return 2;
        }
        csvOut << "cycle,seconds,commands,megabytes,restarts,kills,new_shells,files,"
                  "tool_toggles,rss_kb,heap_kb,heap_total_kb,fds,sockets,threads\n";
    }

    const SoakSizes &sizes = options.sizes;
    say(QStringLiteral("soak: %1 cycles, %2 commands, %3 MB printed, %4 kills, %5 files; "
                       "warm-up %6 cycles; folder %7")
            .arg(sizes.cycles)
            .arg(sizes.commands)
            .arg(sizes.megabytes)
            .arg(sizes.kills)
            .arg(sizes.files)
            .arg(options.warmup)
            .arg(root));

    QStringList failures;
    std::vector<Row> rows;
    QElapsedTimer clock;
    clock.start();
    bool leftBrokers = false;
    {
        // As at start-up: the kernel manager outlives the window, the tools are known first.
        KernelManager kernelManager;
        tools::installToolManager(&application);
        {
            MainWindow window;
            window.resize(1200, 800);
            window.show();
            SoakDay day(&window, sizes);
            auto record = [&](int cycle) {
                rows.push_back({cycle, double(clock.elapsed()) / 1000.0, day.counts(),
                                sampleProcess()});
                if (csv.isOpen()) {
                    csvOut << csvLine(rows.back());
                    csvOut.flush();
                }
                const Row &r = rows.back();
                say(QStringLiteral("cycle %1 at %2 s: %3 commands, %4 MB, %5 restarts, %6 kills, "
                                   "%7 files; RSS %8 kB, heap %9 kB, fds %10, sockets %11, "
                                   "threads %12")
                        .arg(cycle)
                        .arg(r.seconds, 0, 'f', 0)
                        .arg(r.counts.commands)
                        .arg(r.counts.megabytes, 0, 'f', 1)
                        .arg(r.counts.restarts)
                        .arg(r.counts.kills)
                        .arg(r.counts.files)
                        .arg(r.sample.rssKb)
                        .arg(r.sample.heapKb)
                        .arg(r.sample.fds)
                        .arg(r.sample.sockets)
                        .arg(r.sample.threads));
            };
            bool ok = day.start();
            if (ok)
                record(0);
            for (int i = 0; ok && i < sizes.cycles; ++i) {
                ok = day.runCycle(i);
                if (ok)
                    record(i + 1);
            }
            if (ok && !day.finish())
                ok = false;
            if (!ok)
                failures << QStringLiteral("the day stopped: ") + day.failure();
            if (day.counts().stuckStatus > 0)
                failures << QStringLiteral("the status stayed other than \"Ready\" after %1 "
                                           "prompts")
                                .arg(day.counts().stuckStatus);
            const SoakCounts &c = day.counts();
            say(QStringLiteral("done: %1 commands (%2 completions), %3 MB printed, %4 restarts, "
                               "%5 kills, %6 new shells, %7 files, %8 tool toggles, %9 workspace "
                               "refreshes, %10 s, %11 stuck statuses")
                    .arg(c.commands)
                    .arg(c.completions)
                    .arg(c.megabytes, 0, 'f', 1)
                    .arg(c.restarts)
                    .arg(c.kills)
                    .arg(c.newShells)
                    .arg(c.files)
                    .arg(c.toolToggles)
                    .arg(c.workspaceRefreshes)
                    .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 0)
                    .arg(c.stuckStatus));
            if (!window.close())
                failures << QStringLiteral("the window refused to close");
        }
        leftBrokers = !kernelManager.kernels().empty();
    }
    if (leftBrokers)
        failures << QStringLiteral("kernel brokers left after the window closed");
    if (!questions.isEmpty())
        failures << QStringLiteral("questions asked: ") + questions.join(QStringLiteral("; "));

    // Kernels end asynchronously after their brokers told them to; give them time.
    QStringList processes;
    QElapsedTimer waited;
    waited.start();
    while (!(processes = markedProcesses(QLatin1String(MarkVariable), mark)).isEmpty() &&
           waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100), usleep(100000);
    if (!processes.isEmpty())
        failures << QStringLiteral("processes left: ") + processes.join(QStringLiteral("; "));
    const QStringList leftFiles = entriesBelow(tempDir);
    if (!leftFiles.isEmpty())
        failures << QStringLiteral("temporary files left: ") +
                        leftFiles.mid(0, 20).join(QStringLiteral(", "));

    if (rows.size() > size_t(options.warmup)) {
        const Row &warm = rows[size_t(options.warmup)];
        const Row &last = rows.back();
        long maxRss = 0;
        for (size_t i = size_t(options.warmup); i < rows.size(); ++i)
            maxRss = std::max(maxRss, rows[i].sample.rssKb);
        const double growth = 100.0 * double(last.sample.rssKb - warm.sample.rssKb) /
                              double(warm.sample.rssKb);
        say(QStringLiteral("after warm-up (cycle %1): RSS %2 kB, heap %3 kB, fds %4, sockets %5, "
                           "threads %6")
                .arg(warm.cycle)
                .arg(warm.sample.rssKb)
                .arg(warm.sample.heapKb)
                .arg(warm.sample.fds)
                .arg(warm.sample.sockets)
                .arg(warm.sample.threads));
        say(QStringLiteral("at the end (cycle %1): RSS %2 kB (%3 %, highest %4 kB), heap %5 kB, "
                           "fds %6, sockets %7, threads %8")
                .arg(last.cycle)
                .arg(last.sample.rssKb)
                .arg(growth, 0, 'f', 1)
                .arg(maxRss)
                .arg(last.sample.heapKb)
                .arg(last.sample.fds)
                .arg(last.sample.sockets)
                .arg(last.sample.threads));
        if (growth > options.maxGrowth)
            failures << QStringLiteral("memory grew by %1 % after the warm-up").arg(growth, 0, 'f', 1);
        if (last.sample.fds > warm.sample.fds || last.sample.sockets > warm.sample.sockets ||
            last.sample.threads > warm.sample.threads)
            failures << QStringLiteral("handles grew after the warm-up");
    } else if (failures.isEmpty()) {
        failures << QStringLiteral("too few samples");
    }

    if (failures.isEmpty()) {
        QDir(root).removeRecursively();
        say(QStringLiteral("soak: all goals met"));
        return 0;
    }
    for (const QString &failure : failures)
        std::fprintf(stderr, "soak: %s\n", failure.toLocal8Bit().constData());
    std::fprintf(stderr, "soak: the run's folder is kept: %s\n", rootTemplate.constData());
    return 1;
}
