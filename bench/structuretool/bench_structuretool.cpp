// The source structure tool's refresh after an edit of a 10,000-line file (the parse of
// the new text plus showing it in the tree) against the structure parse alone, in the
// same run. Two kinds of edit: one that only moves lines (a line typed near the top, the
// common case while typing) and one that adds a function (the tree is rebuilt).
//
// The text is real code: files of the Python standard library joined to 10,000 lines.
// Usage: QT_QPA_PLATFORM=offscreen bench_structuretool [benchmark flags]
// Environment: RUVA_BENCH_STDLIB (default /usr/lib/python3.11).

#include "core/editor/codeparser.h"
#include "tools/ruvasourcestructure/ruvasourcestructure.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace
{

QString libraryText(int lines)
{
    const QByteArray root = qgetenv("RUVA_BENCH_STDLIB");
    QStringList files;
    QDirIterator it(root.isEmpty() ? QStringLiteral("/usr/lib/python3.11") : QString::fromLocal8Bit(root),
                    {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QStringList out;
    for (const QString &path : files) {
        if (path.contains("/test") || path.contains("lib2to3"))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out << QString::fromUtf8(f.readAll()).split('\n');
        if (out.size() >= lines)
            break;
    }
    return out.mid(0, lines).join('\n') + '\n';
}

struct Texts {
    QString base;
    QString moved;   // a comment line typed near the top
    QString added;   // a new function in the middle
};

Texts &texts()
{
    static Texts t = [] {
        Texts x;
        x.base = libraryText(10000);
        QStringList lines = x.base.split('\n');
        QStringList moved = lines;
        moved.insert(3, QStringLiteral("# typing here"));
        x.moved = moved.join('\n');
        QStringList added = lines;
        added.insert(lines.size() / 2, QStringLiteral("def just_typed(a, b):\n    return a"));
        x.added = added.join('\n');
        return x;
    }();
    return t;
}

ruva::tools::RuvaSourceStructure &tool()
{
    static auto *t = [] {
        auto *w = new ruva::tools::RuvaSourceStructure;
        w->resize(300, 800);
        w->show();
        return w;
    }();
    return *t;
}

// Alternates between the text before and after the edit, as a user's edits and undos do.
void BM_ParseAlone(benchmark::State &state, QString Texts::*edited)
{
    const QString *sides[2] = {&texts().base, &(texts().*edited)};
    int i = 0;
    for (auto _ : state) {
        auto result = ruva::CodeParser::analyze(*sides[i++ & 1], QStringLiteral("bench"));
        benchmark::DoNotOptimize(result);
    }
}

void BM_Refresh(benchmark::State &state, QString Texts::*edited)
{
    const QString *sides[2] = {&texts().base, &(texts().*edited)};
    tool().showResult(ruva::CodeParser::analyze(texts().base, QStringLiteral("bench")), 5000);
    const int before = tool().rebuildCount();
    int i = 1;
    for (auto _ : state) {
        std::shared_ptr<const ruva::ParseResult> result =
            ruva::CodeParser::analyze(*sides[i++ & 1], QStringLiteral("bench"));
        tool().showResult(result, 5000);
    }
    state.counters["rebuilds"] = tool().rebuildCount() - before;
    state.counters["items"] = tool().tree()->topLevelItemCount();
}

// Prints each refresh's ratio to the parse alone of the same edit.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string name = run.benchmark_name();
            const double t = run.GetAdjustedCPUTime();
            const std::string edit = name.substr(name.find('/') + 1);
            if (name.rfind("ParseAlone", 0) == 0)
                parse[edit] = t;
            else if (parse.count(edit))
                std::printf("  %s: refresh %.2f ms CPU, parse alone %.2f ms CPU, ratio %.2f\n",
                            edit.c_str(), t, parse[edit], t / parse[edit]);
        }
    }
    std::map<std::string, double> parse;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    texts();
    for (auto [edit, member] : {std::pair{"lines_moved", &Texts::moved}, std::pair{"function_added", &Texts::added}}) {
        benchmark::RegisterBenchmark((std::string("ParseAlone/") + edit).c_str(), BM_ParseAlone, member)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("Refresh/") + edit).c_str(), BM_Refresh, member)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
