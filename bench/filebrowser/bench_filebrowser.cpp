// Search in files over the Python standard library's modules (the *.py files of the
// interpreter's library folder, copied with their folders into a temporary folder), against
// `grep -rnE` over the same copy in the same run:
// - the search engine alone: the whole search, and the first batch of results;
// - the file browser widget: the first result shown, the whole search shown, and the longest
//   stall of the window's event loop meanwhile (a 1 ms timer measures the gaps).
// Usage: bench_filebrowser [library folder] (default: the one of /usr/bin/python3).

#include "../common/benchutil.h"
#include "tools/ruvafilebrowser/filesearch.h"
#include "tools/ruvafilebrowser/ruvafilebrowser.h"

#include <QDir>
#include <QEventLoop>
#include <QDirIterator>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

using namespace ruva::tools;

namespace
{

// Both `grep -E` and the engine in Regex mode with case matching read this pattern. It matches a
// method that takes self and one more lowercase parameter, e.g. "def get(self, key)", but not "def
// get(self, key, default)".
const QString Pattern = QStringLiteral("def [a-z_]+\\(self, [a-z_]+\\)");
// Each reported figure is the lowest value over this many runs.
constexpr int Runs = 5;

// Converts the clock's seconds and nanoseconds to milliseconds, e.g. 2 s and 500000 ns give
// 2000.5. CLOCK_PROCESS_CPUTIME_ID counts every thread of the process, so worker threads of the
// search are included.
double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Returns the total user and system CPU time of the children that have been waited for. The total
// only grows, so callers take the difference around one run, after waitForFinished.
double childrenCpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// The first argument that does not start with "--" is taken as the folder. Otherwise python3 is
// asked for its stdlib path; trimmed() drops the printed newline, and a failed run gives an empty
// string.
QString libraryFolder(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (!QString::fromLocal8Bit(argv[i]).startsWith(QLatin1String("--")))
            return QString::fromLocal8Bit(argv[i]);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sysconfig; print(sysconfig.get_paths()['stdlib'])")});
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Copies the *.py files of `from` into `to`, keeping folders; returns files and bytes.
QPair<int, qint64> copyModules(const QString &from, const QString &to)
{
    int files = 0;
    qint64 bytes = 0;
    // Only regular files named *.py are visited, in every subfolder.
    QDirIterator it(from, {QStringLiteral("*.py")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The relative path keeps the folder layout, e.g. from/json/decoder.py goes to
        // to/json/decoder.py.
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        // QFile::copy does not create missing folders, so the parents are made first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Only copies that succeed are counted, and bytes come from the copy's size.
        if (QFile::copy(source, target)) {
            ++files;
            bytes += QFileInfo(target).size();
        }
    }
    return {files, bytes};
}

// The fields start at 1e18 so that the first keep() replaces them. Each field keeps its own
// minimum, so wall, cpu and first can come from different runs.
struct Times {
    double wall = 1e18, cpu = 1e18, first = 1e18;
    int lines = 0;
    void keep(double w, double c, double f)
    {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
        first = std::min(first, f);
    }
};

Times grepRuns(const QString &folder, const QString &outFile)
{
    Times t;
    for (int i = 0; i < Runs; ++i) {
        QProcess p;
        // Each start truncates the file, so after the loop it holds the last run's output.
        p.setStandardOutputFile(outFile); // a real file: grep stops early on /dev/null
        // The CPU total is read before the start and again after the wait, so only this grep is
        // counted.
        const double cpu0 = childrenCpuMs();
        QElapsedTimer wall;
        wall.start();
        p.start(QStringLiteral("grep"), {QStringLiteral("-rnE"), Pattern, folder});
        p.waitForFinished(-1);
        const double w = bench::ms(wall);
        // grep has no first-batch figure, so 0 is passed and first stays 0.
        t.keep(w, childrenCpuMs() - cpu0, 0);
    }
    QFile out(outFile);
    out.open(QIODevice::ReadOnly);
    // With -n, grep prints one line per matching line, so counting newlines counts matches.
    t.lines = out.readAll().count('\n');
    return t;
}

Times engineRuns(const QString &folder)
{
    SearchQuery q;
    q.text = Pattern;
    q.mode = SearchQuery::Regex;
    q.matchCase = true;
    Times t;
    for (int i = 0; i < Runs; ++i) {
        // A fresh search is made for each run, with default name patterns.
        FileSearch search(folder, q, NamePatterns());
        int lines = 0;
        double first = -1;
        QElapsedTimer wall;
        // The first < 0 test records the time of the first batch only. lines sums the hit lines
        // over all batches of this run.
        QObject::connect(&search, &FileSearch::batch, [&](const QVector<FileHits> &files) {
            if (first < 0)
                first = bench::ms(wall);
            for (const FileHits &f : files)
                lines += f.lines.size();
        });
        // Batches and done are delivered while this loop runs, and done ends it.
        QEventLoop loop;
        QObject::connect(&search, &FileSearch::done, &loop, &QEventLoop::quit);
        const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        wall.start();
        search.start();
        loop.exec();
        // If no batch arrives, first stays -1, and -1 becomes the kept minimum.
        t.keep(bench::ms(wall), cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0, first);
        // The line count is that of the last run.
        t.lines = lines;
    }
    return t;
}

struct WidgetTimes {
    double first = 1e18, whole = 1e18, stall = 1e18;
    int lines = 0;
};

// One browser serves all runs, and settle() lets it finish setting up before any timing.
WidgetTimes widgetRuns(const QString &folder)
{
    WidgetTimes out;
    RuvaFileBrowser browser;
    browser.resize(400, 800);
    browser.show();
    browser.setPath(folder);
    browser.setSearchMode(SearchQuery::Regex);
    browser.setMatchCase(true);
    bench::settle();
    for (int i = 0; i < Runs; ++i) {
        QEventLoop loop;
        double first = -1, maxGap = 0;
        QElapsedTimer wall, tick;
        // The timer fires every 1 ms while the loop is free. Each tick records the gap since the
        // previous one, so a tick 37 ms after the last shows a 37 ms stall.
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, bench::ms(tick));
            tick.restart();
            // The first result is found by polling, so its time is only as fine as the tick gaps.
            if (first < 0 && browser.resultsView()->topLevelItemCount() > 0)
                first = bench::ms(wall);
        });
        // The handle is kept so that this run's connection can be removed before the next run
        // connects again.
        auto c = QObject::connect(&browser, &RuvaFileBrowser::searchFinished, &loop,
                                  &QEventLoop::quit);
        browser.searchEdit()->setText(Pattern);
        wall.start();
        tick.start();
        timer.start();
        browser.startSearch();
        // The gaps are measured while the event loop runs, as in the program.
        loop.exec();
        const double whole = bench::ms(wall);
        timer.stop();
        QObject::disconnect(c);
        out.first = std::min(out.first, first);
        out.whole = std::min(out.whole, whole);
        // The stall is the longest gap of the run with the smallest one.
        out.stall = std::min(out.stall, maxGap);
        // Each top-level item is one file, and its children are the hit lines.
        int lines = 0;
        for (int f = 0; f < browser.resultsView()->topLevelItemCount(); ++f)
            lines += browser.resultsView()->topLevelItem(f)->childCount();
        out.lines = lines;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform is set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString library = libraryFolder(argc, argv);
    // The copy and grep's output live here and are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("stdlib"));
    const auto [files, bytes] = copyModules(library, folder);
    std::printf("Modules of %s: %d files, %.1f MB; pattern %s; best of %d runs\n",
                qPrintable(library), files, bytes / 1e6, qPrintable(Pattern), Runs);

    const Times grep = grepRuns(folder, dir.filePath(QStringLiteral("grep.out")));
    const Times engine = engineRuns(folder);
    const WidgetTimes widget = widgetRuns(folder);

    std::printf("grep -rnE        : %8.1f ms wall, %8.1f ms CPU, %d lines\n", grep.wall, grep.cpu,
                grep.lines);
    std::printf("FileSearch       : %8.1f ms wall, %8.1f ms CPU, %d lines, first batch %.1f ms\n",
                engine.wall, engine.cpu, engine.lines, engine.first);
    std::printf("File browser     : %8.1f ms wall (whole search shown), first result %.1f ms, "
                "longest stall %.1f ms, %d lines\n",
                widget.whole, widget.first, widget.stall, widget.lines);
    // A ratio above 1 means slower than grep.
    std::printf("Ratio FileSearch / grep: %.2f wall, %.2f CPU\n", engine.wall / grep.wall,
                engine.cpu / grep.cpu);
    std::printf("Ratio file browser / grep (wall): %.2f\n", widget.whole / grep.wall);
    return 0;
}
