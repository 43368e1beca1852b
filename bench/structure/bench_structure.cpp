// Structure parse time against Python's ast.parse of the same text, measured in
// the same run, and the wall time of interpreter discovery on this machine.
//
// The texts are real code: files of the Python standard library joined until the
// wanted number of lines. Usage: bench_structure [benchmark flags]
// Environment: RUVA_BENCH_PYTHON (default /usr/bin/python3), RUVA_BENCH_STDLIB
// (default /usr/lib/python3.11).

#include "core/editor/codeparser.h"
#include "util/interpreters.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace
{

QString envOr(const char *name, const char *fallback)
{
    const QByteArray v = qgetenv(name);
    return QString::fromLocal8Bit(v.isEmpty() ? QByteArray(fallback) : v);
}

// Standard library modules joined up to `lines` lines (modules with future
// imports left out, since those must come first in a file).
QString libraryText(int lines)
{
    QStringList files;
    QDirIterator it(envOr("RUVA_BENCH_STDLIB", "/usr/lib/python3.11"), {"*.py"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QStringList out;
    while (out.size() < lines) {
        for (const QString &path : files) {
            if (path.contains("/test") || path.contains("lib2to3"))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            if (text.contains("from __future__") || text.contains(QChar(0xFFFD)))
                continue;
            out << text.split('\n');
            if (out.size() >= lines)
                break;
        }
    }
    return out.mid(0, lines).join('\n') + '\n';
}

struct Sample {
    QString text;
    double astSeconds = 0; // best CPU time of several ast.parse runs
};

std::map<int, Sample> &samples()
{
    static std::map<int, Sample> s;
    return s;
}

double astParseSeconds(const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.py");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    f.close();
    QProcess p;
    p.start(envOr("RUVA_BENCH_PYTHON", "/usr/bin/python3"),
            {"-c",
             "import ast, sys, time\n"
             "src = open(sys.argv[1], encoding='utf-8').read()\n"
             "best = 1e9\n"
             "for _ in range(5):\n"
             "    t = time.process_time(); ast.parse(src)\n"
             "    best = min(best, time.process_time() - t)\n"
             "print(best)\n",
             path});
    p.waitForFinished(600000);
    return p.readAllStandardOutput().trimmed().toDouble();
}

void BM_StructureParse(benchmark::State &state)
{
    const Sample &sample = samples()[int(state.range(0))];
    for (auto _ : state) {
        auto result = ruva::CodeParser::analyze(sample.text, QStringLiteral("bench"));
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["ast_parse_ms"] = sample.astSeconds * 1000;
}

void BM_Discovery(benchmark::State &state)
{
    int found = 0;
    for (auto _ : state)
        found = ruva::get_interpreters(QStringLiteral("2.7")).size();
    state.counters["interpreters"] = found;
}

// Prints each parse benchmark's ratio to ast.parse after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            auto lines = run.counters.find("lines");
            if (lines == run.counters.end() || run.iterations == 0)
                continue;
            // CPU time on both sides: the machine may be busy with other work.
            const double ours = run.GetAdjustedCPUTime(); // in the run's unit, ms
            const double ast = samples()[int(lines->second.value)].astSeconds * 1000;
            std::printf(
                "  %d lines: structure parse %.2f ms CPU, ast.parse %.2f ms CPU, ratio %.3f "
                "(%.1fx faster)\n",
                int(lines->second.value), ours, ast, ours / ast, ast / ours);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int lines : {10000, 100000}) {
        Sample &s = samples()[lines];
        s.text = libraryText(lines);
        s.astSeconds = astParseSeconds(s.text);
    }
    benchmark::RegisterBenchmark("StructureParse", BM_StructureParse)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("InterpreterDiscovery", BM_Discovery)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter; // plain text, so the figures can be pasted as they are
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
