// Cost of mounting a pack: building the name index over its entries. Packs of distinct names
// against packs whose every entry has one name (ypack never writes those, but a mount must not
// slow down on them: each later entry of a name is linked behind the earlier ones).
#include "base/ylib_settings.h"
#include "cfile/packfile.h"
#include "support/pack_builder.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

void mount_case(benchmark::State& state, bool one_name)
{
    static bool started = false;
    if (!started)
    {
        ylib_settings settings;
        settings.mempool_size = 96u << 20;
        ylib_system_init(nullptr, 0, true, &settings);
        packfile_pool_settings pools{80u << 20, 1u << 16};
        started = packfile_setup_pools(&pools);
    }
    scratch_dir dir;
    pack_builder pack;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        char name[64];
        std::snprintf(name, sizeof(name), "data\\tables\\entry_%07lld.xtbl",
                      one_name ? 0ll : static_cast<long long>(i));
        pack.entries.push_back({name, std::string(), 0, 0});
    }
    pack.write("bench.pack");
    for (auto _ : state)
    {
        packfile_shutdown();
        if (packfile_mount("bench.pack", PACKFILE_TYPE_DISK) == nullptr)
        {
            state.SkipWithError("the pack was not mounted");
            break;
        }
    }
    packfile_shutdown();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_mount_distinct_names(benchmark::State& state)
{
    mount_case(state, false);
}
void BM_mount_one_name(benchmark::State& state)
{
    mount_case(state, true);
}

BENCHMARK(BM_mount_distinct_names)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mount_one_name)->Arg(20000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
