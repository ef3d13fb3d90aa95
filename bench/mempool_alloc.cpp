// private_alloc on a linear pool against malloc/free of the same sizes.
//
// Each iteration takes BATCH blocks of small mixed sizes (the record tree's kind of traffic)
// and then gives them back: the pool with one clear, malloc with one free per block. Items
// are single allocations, so the items-per-second figures compare directly.
#include "memory/mempool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace
{

constexpr size_t BATCH = 1024;

std::array<size_t, BATCH> make_sizes()
{
    std::array<size_t, BATCH> sizes{};
    uint32_t state = 12345;
    for (size_t& size : sizes)
    {
        state = state * 1103515245u + 12345u;
        size = 4 + (state >> 16) % 60; // 4 to 63 bytes
    }
    return sizes;
}

const std::array<size_t, BATCH> Sizes = make_sizes();

void pool_alloc(benchmark::State& state)
{
    static std::vector<char> block(BATCH * 80);
    mempool pool(block.data(), block.size(), "bench", 4);
    y_allocator* allocator = &pool; // callers reach pools through the interface
    for (auto _ : state)
    {
        for (size_t size : Sizes)
        {
            benchmark::DoNotOptimize(allocator->private_alloc(size, 0, nullptr, 0));
        }
        allocator->private_clear(nullptr, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BATCH));
}
BENCHMARK(pool_alloc);

void malloc_free(benchmark::State& state)
{
    std::array<void*, BATCH> blocks{};
    for (auto _ : state)
    {
        for (size_t i = 0; i < BATCH; ++i)
        {
            blocks[i] = std::malloc(Sizes[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (void* p : blocks)
        {
            std::free(p);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BATCH));
}
BENCHMARK(malloc_free);

// malloc alone, without its frees: the fairest view of the allocation itself. The blocks are
// freed outside the timed part.
void malloc_only(benchmark::State& state)
{
    std::array<void*, BATCH> blocks{};
    for (auto _ : state)
    {
        for (size_t i = 0; i < BATCH; ++i)
        {
            blocks[i] = std::malloc(Sizes[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        state.PauseTiming();
        for (void* p : blocks)
        {
            std::free(p);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * BATCH));
}
BENCHMARK(malloc_only);

} // namespace

BENCHMARK_MAIN();
