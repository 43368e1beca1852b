// Loading and saving a 1 MB settings-notation document, against Qt's JSON
// document parsing and serialising the same tree.

#include "util/kel.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

namespace
{

// A configuration-like tree: many sections of texts, numbers, short lists and a
// nested Dict or block list, until the written text reaches about 1 MB.
kel::DictPtr makeTree()
{
    // The tree is written out again after each section until the text reaches 1,000,000
    // characters. Each section adds 40 entries.
    auto root = kel::newDict();
    for (int i = 0; kel::saves(*root).size() < 1000000; ++i) {
        auto section = kel::newDict();
        for (int j = 0; j < 40; ++j) {
            auto entry = kel::newDict();
            entry->set("name", "entry " + std::to_string(i) + "." + std::to_string(j));
            entry->set("path",
                       "/home/user/projects/analysis/src/module_" + std::to_string(j) + ".py");
            // For example, i = 2 and j = 5 give 2005.
            entry->set("count", i * 1000 + j);
            // For example, j = 4 and i = 7 give 0.5 + 1.0 = 1.5.
            entry->set("scale", 0.125 * j + i / 7.0);
            entry->set("enabled", j % 2 == 0);
            entry->set("size", kel::List{800 + j, 600 + i});
            // These texts include a comma and an apostrophe.
            entry->set("tags", kel::List{"alpha", "beta, gamma", "it's"});
            auto nested = kel::newDict();
            nested->set("fore", "#1f2328");
            nested->set("zoom", j - 3);
            entry->set("style", nested);
            // The list mixes a null Value, a text and a nested list.
            entry->set("history", kel::List{kel::Value(), "print(x)", kel::List{1, 2}});
            section->set("item" + std::to_string(j), entry);
        }
        root->set("section" + std::to_string(i), section);
    }
    return root;
}

// Converts each kind the switch names into its JSON counterpart, recursing into lists and dicts.
// Integers become qint64 values.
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
        // QJsonObject keeps its keys sorted, so the JSON key order can differ from the tree's.
        QJsonObject o;
        for (const auto &item : v.toDict()->items())
            o.insert(QString::fromStdString(item.first), toJson(item.second));
        return o;
    }
    }
    // Any kind the switch does not name becomes JSON null.
    return QJsonValue();
}

// Members are built in the order they are declared: text and json both need tree to exist first.
struct Fixture {
    kel::DictPtr tree = makeTree();
    std::string text = kel::saves(*tree);
    QJsonDocument json = QJsonDocument(toJson(kel::Value(tree)).toObject());
    // Indented output, so both sides are measured on written-out, readable text.
    QByteArray jsonText = json.toJson(QJsonDocument::Indented);
};

Fixture &fixture()
{
    // The fixture is built on the first call, outside any timed loop, and is shared by all four
    // benchmarks.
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
    // This keeps the size of the last output. Each save writes the same tree, so any iteration's
    // size would do.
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

BENCHMARK(KelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(KelSave)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonSerialise)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
