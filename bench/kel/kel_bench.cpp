// Loading and saving a 1 MB settings-notation document, against Qt's JSON
// document parsing and serialising the same tree.

#include "util/kel.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

// A configuration-like tree: many sections of texts, numbers, short lists and a
// nested Dict or block list, until the written text reaches about 1 MB.
kel::DictPtr makeTree()
{
    auto root = kel::newDict();
    for (int i = 0; kel::saves(*root).size() < 1000000; ++i) {
        auto section = kel::newDict();
        for (int j = 0; j < 40; ++j) {
            auto entry = kel::newDict();
            entry->set("name", "entry " + std::to_string(i) + "." + std::to_string(j));
            entry->set("path",
                       "/home/user/projects/analysis/src/module_" + std::to_string(j) + ".py");
            entry->set("count", i * 1000 + j);
            entry->set("scale", 0.125 * j + i / 7.0);
            entry->set("enabled", j % 2 == 0);
            entry->set("size", kel::List{800 + j, 600 + i});
            entry->set("tags", kel::List{"alpha", "beta, gamma", "it's"});
            auto nested = kel::newDict();
            nested->set("fore", "#1f2328");
            nested->set("zoom", j - 3);
            entry->set("style", nested);
            entry->set("history", kel::List{kel::Value(), "print(x)", kel::List{1, 2}});
            section->set("item" + std::to_string(j), entry);
        }
        root->set("section" + std::to_string(i), section);
    }
    return root;
}

QJsonValue toJson(const kel::Value &v)
{
    switch (v.kind()) {
    case kel::Value::Kind::Null:
        return QJsonValue();
    case kel::Value::Kind::Int:
        return QJsonValue(qint64(v.toInt()));
    case kel::Value::Kind::Float:
        return QJsonValue(v.toFloat());
    case kel::Value::Kind::String:
        return QJsonValue(QString::fromStdString(v.toString()));
    case kel::Value::Kind::List: {
        QJsonArray a;
        for (const kel::Value &e : *v.toList())
            a.append(toJson(e));
        return a;
    }
    case kel::Value::Kind::Dict: {
        QJsonObject o;
        for (const auto &item : v.toDict()->items())
            o.insert(QString::fromStdString(item.first), toJson(item.second));
        return o;
    }
    }
    return QJsonValue();
}

struct Fixture {
    kel::DictPtr tree = makeTree();
    std::string text = kel::saves(*tree);
    QJsonDocument json = QJsonDocument(toJson(kel::Value(tree)).toObject());
    QByteArray jsonText = json.toJson(QJsonDocument::Indented);
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void KelLoad(benchmark::State &state)
{
    const std::string &text = fixture().text;
    for (auto _ : state)
        benchmark::DoNotOptimize(kel::loads(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void JsonParse(benchmark::State &state)
{
    const QByteArray &text = fixture().jsonText;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void KelSave(benchmark::State &state)
{
    const kel::Dict &tree = *fixture().tree;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = kel::saves(tree);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void JsonSerialise(benchmark::State &state)
{
    const QJsonDocument &doc = fixture().json;
    int bytes = 0;
    for (auto _ : state) {
        QByteArray out = doc.toJson(QJsonDocument::Indented);
        bytes = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

} // namespace

// The fastest repetition is the one least disturbed by other work on the machine.
double fastest(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(KelLoad)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(KelSave)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(JsonSerialise)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

namespace
{

// The console table, followed by the ratio of each kel operation to its JSON
// baseline in CPU time (of the fastest repetition when repetitions were asked for).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")
                continue;
            std::string name = run.run_name.function_name;
            // The minimum replaces the single figures of its repetitions.
            if (run.run_type == Run::RT_Aggregate || !_cpu.count(name))
                _cpu[name] = run.GetAdjustedCPUTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char *, const char *> pairs[] = {{"KelLoad", "JsonParse"},
                                                               {"KelSave", "JsonSerialise"}};
        for (const auto &p : pairs)
            if (_cpu.count(p.first) && _cpu.count(p.second) && _cpu[p.second] > 0)
                std::printf("ratio %s / %s (CPU): %.2f\n", p.first, p.second,
                            _cpu[p.first] / _cpu[p.second]);
    }

private:
    std::map<std::string, double> _cpu;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
