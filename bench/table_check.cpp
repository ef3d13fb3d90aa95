// What the table checks cost.
//
// BM_crunch_checks/<tables>: both readers and the writer in this process, run by run with the
// checks of the crunch and without them (alternating which goes first), over the project
// generator's typical vehicles of about 100 KB and 1.2 MB a table (support/generated_tables.h).
// Reported: the median ratio of the two times (ratio: with / without) and both medians.
// BM_check_pair/<tables>: check_tables (the editor's check: parse both texts and check them) of
// a pair of about 5 MB a table, a 10 MB pair; and BM_check_process/<tables>: `molvar -check` of
// the same pair as a whole process.
#include "support/child_process.h"
#include "support/generated_tables.h"
#include "support/median.h"

#include "crunch_diagnostics.h"
#include "customization_reader.h"
#include "data_image.h"
#include "table_check.h"
#include "target_writer.h"
#include "variant_reader.h"

#include "cfile/cfile.h"
#include "system/static_pools.h"
#include "util/fastxml.h"
#include "util/log.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Discards all log traffic, so printing messages adds nothing to the timed crunches.
class null_listener : public ylog_user_listener
{
public:
    void info(bool, const char*, const char*, va_list) override {}
    void error(bool, const char*, const char*, va_list) override {}
    void warning(bool, const char*, const char*, va_list) override {}
    void push_level() override {}
    void status(const char*) override {}
    void progress(int32_t) override {}
    void tick() override {}
    void pop_level() override {}
};

// One crunch in this process; its time in seconds, or a negative time when it failed.
double crunch_once(const bench::table_pair& tables, bool checks)
{
    // Set outside the timed span and switched back on below whether or not the crunch succeeds, so
    // no later code inherits a run without checks.
    crunch_checks_enable_for_benchmarks(checks);
    crunch_diagnostics_begin({});
    // The clock starts before the pool and the image are emptied, so both variants pay for that
    // reset.
    auto start = std::chrono::steady_clock::now();
    // Drops the XML nodes of the previous run, since BM_crunch_checks makes temp_pool the node
    // pool.
    temp_pool.private_clear(nullptr, 0);
    data_image_reset();
    // Allocated only after the image reset, because root lives in the image that both readers fill
    // and the writer walks.
    auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
    // The first failing step skips those after it, but the memory file is still opened and closed.
    bool ok = read_customization_table(tables.customization.c_str(), root) &&
              read_variant_table(tables.variants.c_str(), root);
    cf_handle* file = cf_open_memory(nullptr, 4 << 20, "wb", 0, nullptr);
    ok = ok && write_target_items(file, root);
    cf_close(file);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    crunch_checks_enable_for_benchmarks(true);
    return ok ? took.count() : -1.0;
}

void BM_crunch_checks(benchmark::State& state, const bench::table_pair& tables)
{
    static null_listener quiet;
    ylog_listener_scope listener;
    listener.set(&quiet);
    cf_init(nullptr, nullptr, nullptr, false);
    xml_set_node_pool(&temp_pool);
    std::vector<double> ratios, with, without;
    bool checked_first = false;
    for (auto _ : state)
    {
        // Flipped before use, so the first round runs with checks first and the second without;
        // 400 rounds give 200 of each order.
        checked_first = !checked_first;
        double a = checked_first ? crunch_once(tables, true) : crunch_once(tables, false);
        double b = checked_first ? crunch_once(tables, false) : crunch_once(tables, true);
        // Maps run order back to variant: in the second round a is the plain run and b the checked
        // one.
        double checked = checked_first ? a : b;
        double plain = checked_first ? b : a;
        // Catches the -1.0 of a failed crunch before it can enter a ratio or a median.
        if (checked < 0 || plain < 0)
        {
            state.SkipWithError("the crunch failed");
            return;
        }
        // Only the checked run counts as iteration time; the plain one shows up in the counters
        // alone.
        state.SetIterationTime(checked);
        // Divided per round, so a slowdown that hits both runs largely cancels: 1.2 ms over 1.0 ms
        // gives 1.2.
        ratios.push_back(checked / plain);
        with.push_back(checked * 1e6);
        without.push_back(plain * 1e6);
    }
    state.counters["ratio"] = bench::median(ratios);
    state.counters["with_us"] = bench::median(with);
    state.counters["without_us"] = bench::median(without);
}

// Returns the file's bytes unchanged, or an empty string when it cannot be opened.
std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_check_pair(benchmark::State& state, const bench::table_pair& tables)
{
    // Both texts are loaded before the loop, so file reading stays out of the measured time.
    std::string customization = read_all(tables.customization);
    std::string variants = read_all(tables.variants);
    size_t findings = 0;
    for (auto _ : state)
    {
        table_check_result result =
            check_tables({tables.customization, customization}, {tables.variants, variants});
        // Overwritten each time, so the counter shows the findings of one check, not a sum over
        // iterations.
        findings = result.customization.size() + result.variants.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(customization.size() + variants.size()));
}

void BM_check_process(benchmark::State& state, const bench::table_pair& tables)
{
    ::setenv("YLIB_REGISTRY_FILE", "/nonexistent/registry.reg", 1); // no project
    // run_child hands the first element to posix_spawn as the program's path, without a PATH
    // search; the child inherits the environment set above.
    std::vector<std::string> check = {YLIB_TOOL_MOLVAR,     "-check",         "-quiet",
                                      "-vehicle",           "vehicle",        "-cust_table",
                                      tables.customization, "-variant_table", tables.variants};
    std::vector<double> walls;
    for (auto _ : state)
    {
        bench::run_cost run = bench::run_child(check);
        state.SetIterationTime(run.wall_seconds);
        walls.push_back(run.wall_seconds * 1e3);
    }
    state.counters["wall_ms"] = bench::median(walls);
}

void register_benchmarks()
{
    // When YLIB_BENCH_TABLES is set, the sizes here and in the loop below are ignored and each of
    // its pairs gets all three benchmarks.
    for (const bench::table_pair& tables : bench::table_pairs({{"100KB", "100000"}, {"1.2MB", "1200000"}}))
    {
        // The library keeps its own copy of tables, so the benchmark can run after this loop's
        // pair is gone. Each iteration is two crunches, hence 800 for "100KB" and 120 for other
        // labels.
        benchmark::RegisterBenchmark(("BM_crunch_checks/" + tables.label).c_str(), BM_crunch_checks, tables)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(tables.label == "100KB" ? 400 : 60);
    }
    for (const bench::table_pair& tables : bench::table_pairs({{"5MB", "5000000"}}))
    {
        benchmark::RegisterBenchmark(("BM_check_pair/" + tables.label).c_str(), BM_check_pair, tables)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        benchmark::RegisterBenchmark(("BM_check_process/" + tables.label).c_str(), BM_check_process, tables)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the run, and may first generate missing or outdated tables, which therefore
    // falls outside every measurement.
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
