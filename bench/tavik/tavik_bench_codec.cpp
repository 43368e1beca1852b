// Object encoding and header packing, the per-message costs of the library itself.
#include "tavik/channels/message_types.h"
#include "tavik/core.h"

#include <benchmark/benchmark.h>

using tavik::Value;

namespace
{

Value sampleMessage()
{
    // Builds a command name, a nested argument tuple with a 215-character string, and a two-entry
    // map. It is built outside the timed loops.
    return Value::tuple({Value("executeCode"),
                         Value::tuple({Value("print('hello')\n" + std::string(200, 'x')),
                                       Value("<tmp 1>"), Value(12)}),
                         Value::map({{Value("cell"), Value("## cell")}, {Value("busy"), true}})});
}

void BM_PackObject(benchmark::State &state)
{
    Value v = sampleMessage();
    for (auto _ : state)
        benchmark::DoNotOptimize(tavik::Packer::pack(v));
}
BENCHMARK(BM_PackObject);

void BM_UnpackObject(benchmark::State &state)
{
    // Packs once outside the loop so only unpacking is timed.
    std::string bytes = tavik::Packer::pack(sampleMessage());
    for (auto _ : state)
        benchmark::DoNotOptimize(tavik::Unpacker::unpack(bytes));
}
BENCHMARK(BM_UnpackObject);

void BM_Header(benchmark::State &state)
{
    tavik::Package p(std::string(32, 'x'), 12345, 1, 2, 0, 0);
    char out[tavik::HEADER_SIZE];
    for (auto _ : state) {
        // Each iteration writes the header and parses it back into a fresh Package, so both
        // directions are timed.
        p.write_header(out);
        tavik::Package back;
        uint64_t length;
        benchmark::DoNotOptimize(tavik::Package::from_header(out, back, length));
    }
}
BENCHMARK(BM_Header);

} // namespace
