// Cost of the name checksums the table readers take for every slot, component and color name.
#include "base/crc.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void BM_crc_str_lower(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'A');
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The pattern has 23 characters before its terminator, so i % 23 never picks the null,
        // which would end the C string early: i = 22 takes the last underscore, i = 23 the V
        // again.
        text[i] = static_cast<char>("Vehicle_Component_Name_"[i % 23]);
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(crc_str_lower(text.c_str(), 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_crc_str_lower)->Arg(16)->Arg(64)->Arg(4096);

void BM_crc_str_n(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        // The checksum is otherwise unused; DoNotOptimize keeps the compiler from dropping it.
        benchmark::DoNotOptimize(crc_str_n(text.c_str(), 0, CRC_NO_LIMIT));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_crc_str_n)->Arg(16)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
