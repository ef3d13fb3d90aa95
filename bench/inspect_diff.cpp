// Cost of `molvar-inspect --diff` pairing the records of two trees: records that keep their
// path, records whose display name changed (paired by the checksum of their table name), and
// records that all share one checksum (names that differ only in case fold to one checksum, so
// none can be paired by it). Each case is timed for the diff alone, on trees built in memory:
// a target holds far fewer records than these sizes, which are there to show the growth.
#include "target_diff.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using inspect::tree_node;

enum class pairing
{
    same_paths,
    renamed,
    shared_checksum,
};

tree_node side(int64_t count, pairing how, bool newer)
{
    tree_node root;
    root.type = "root";
    root.path = root.label = "vehicle";
    std::vector<tree_node>& list = root.list("variants");
    list.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        tree_node& node = list.emplace_back();
        node.type = "variant";
        std::string name = (how != pairing::same_paths && newer ? "new_" : "old_") + std::to_string(i);
        node.label = "variant \"" + name + "\"";
        node.path = node.label;
        node.hex("name_crc", how == pairing::shared_checksum ? 0x1234u : static_cast<uint32_t>(i));
        node.number("weight", newer && i % 100 == 0 ? 2 : 1);
        node.text("name", &name);
    }
    return root;
}

void diff_case(benchmark::State& state, pairing how)
{
    const tree_node before = side(state.range(0), how, false);
    const tree_node after = side(state.range(0), how, true);
    for (auto _ : state)
    {
        std::string out = inspect::diff_trees(before, after);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_diff_same_paths(benchmark::State& state)
{
    diff_case(state, pairing::same_paths);
}
void BM_diff_renamed(benchmark::State& state)
{
    diff_case(state, pairing::renamed);
}
void BM_diff_shared_checksum(benchmark::State& state)
{
    diff_case(state, pairing::shared_checksum);
}

BENCHMARK(BM_diff_same_paths)->Arg(1024)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_diff_renamed)->Arg(1024)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_diff_shared_checksum)->Arg(1024)->Arg(2048)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
