// Parser throughput over the standard-library corpus, line by line with the carried state.
#include "corpus.h"

#include "codeeditor/manager.h"
#include "codeeditor/parsers/parser.h"

#include <benchmark/benchmark.h>

using namespace codeeditor;

static const QStringList &corpusLines()
{
    // A function-local static, so the corpus is read and split only once, on the first call.
    static const QStringList lines = bench::pythonCorpus(100000).split('\n');
    return lines;
}

static void BM_ParsePython3(benchmark::State &state)
{
    const QStringList &lines = corpusLines();
    auto parser = Manager::getParserByName("python3");
    TokenList tokens;
    size_t count = 0;
    for (auto _ : state) {
        // Each pass restarts from state -1, and each line is parsed with the state the previous
        // line left, as an editor does from the top.
        int s = -1;
        for (const QString &line : lines) {
            parser->parseLine(line, s, tokens);
            s = resultState(tokens);
            count += tokens.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lines.size());
    // `count` adds up over all iterations, so dividing by iterations times lines gives the average
    // number of tokens per line.
    state.counters["tokens_per_line"] = double(count) / (state.iterations() * lines.size());
}
BENCHMARK(BM_ParsePython3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
