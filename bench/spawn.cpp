// What one child costs through the spawn path: start, wait (draining both pipes), read, close.
// The 1 MiB case shows the drain keeping a chatty child from blocking on its full pipe.
#include "source_control/spawn.h"

#include <benchmark/benchmark.h>

namespace
{

void run(benchmark::State& state, std::initializer_list<const char*> list)
{
    arg_vector args;
    for (const char* a : list)
    {
        args.add(a);
    }
    char text[4096];
    for (auto _ : state)
    {
        int out = platform::INVALID_HANDLE;
        int err = platform::INVALID_HANDLE;
        process_record* child = spawn_process(args, nullptr, &out, &err);
        if (child == nullptr)
        {
            state.SkipWithError("spawn failed");
            break;
        }
        benchmark::DoNotOptimize(wait_for_exit(child));
        read_pipe(text, sizeof(text), out, nullptr);
        read_pipe(text, sizeof(text), err, nullptr);
        close_process(child);
        platform::handle_close(out);
        platform::handle_close(err);
    }
}

void BM_spawn_true(benchmark::State& state)
{
    run(state, {"true"});
}
BENCHMARK(BM_spawn_true)->Unit(benchmark::kMillisecond);

void BM_spawn_one_mib_of_output(benchmark::State& state)
{
    run(state, {"head", "-c", "1048576", "/dev/zero"});
}
BENCHMARK(BM_spawn_one_mib_of_output)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
