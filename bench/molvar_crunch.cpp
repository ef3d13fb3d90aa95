// What a crunch costs.
//
// BM_process_crunch/<tables>: whole runs of molvar, as a build runs the tool, paired run by run
// with the do-nothing program (a C++ program that uses the C++ library and links its runtime the
// default way, as a shared library): every iteration runs both, in alternating order, and the
// ratio of the two wall times is taken per pair. BM_process_crunch_vs_static/100KB pairs the same
// run with a statically linked C program that does nothing (the floor of any process start), and
// BM_process_crunch_disk/100KB writes the target to a folder on the temporary directory's file
// system (a disk, where /tmp is not in memory) instead of /dev/shm. Reported: the median of those ratios
// (ratio), the same for CPU time (cpu_ratio), the median wall times of both (molvar_us, do_nothing_us) and
// their page faults (faults, do_nothing_faults). The tables are the project generator's typical vehicles of
// about 100 KB and 1.2 MB a table and the largest pair whose image fits (see support/generated_tables.h;
// YLIB_BENCH_TABLES measures your own). Each run writes a fresh target: the old one is removed outside the
// timed part. BM_crunch_tables/N: both readers and the writer in this process, over generated tables of N
// variants (and up to 256 slots of 8 components), to show that the cost grows linearly with the
// size of the tables up to the image limit; the tables' size is reported as bytes processed.
#include "support/child_process.h"
#include "support/generated_tables.h"
#include "support/median.h"

#include "customization_reader.h"
#include "data_image.h"
#include "target_writer.h"
#include "variant_reader.h"

#include "cfile/cfile.h"
#include "system/static_pools.h"
#include "util/fastxml.h"
#include "util/log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// In memory (/dev/shm) where there is such a file system: a disk's journal makes creating and
// emptying files vary by milliseconds on a busy machine, which would hide what the tool costs.
fs::path bench_folder(const fs::path& base)
{
    fs::path dir = base / ("molvar_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

fs::path memory_folder()
{
    static fs::path folder =
        bench_folder(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    return folder;
}

fs::path disk_folder()
{
    static fs::path folder = bench_folder(fs::temp_directory_path());
    return folder;
}

struct crunch_setup
{
    bench::table_pair tables;
    const char* floor_program;
    fs::path (*folder)();
};

void crunch_paired(benchmark::State& state, const crunch_setup& setup)
{
    ::setenv("YLIB_REGISTRY_FILE", "/nonexistent/registry.reg", 1); // no project: no checkout
    const bench::table_pair& tables = setup.tables;
    std::string out = (setup.folder() / "out").string() + "/";
    std::vector<std::string> crunch = {YLIB_TOOL_MOLVAR,     "-working_dir",   out,
                                       "-vehicle",           "vehicle",        "-cust_table",
                                       tables.customization, "-variant_table", tables.variants};
    std::vector<std::string> nothing = {setup.floor_program};
    std::vector<double> ratios, cpu_ratios, ours, floor;
    std::vector<double> faults, floor_faults;
    bool molvar_first = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        fs::remove(out + "vehicle.cvtf_pc");
        state.ResumeTiming();
        bench::run_cost a, b;
        molvar_first = !molvar_first;
        if (molvar_first)
        {
            a = bench::run_child(crunch);
            b = bench::run_child(nothing);
        }
        else
        {
            b = bench::run_child(nothing);
            a = bench::run_child(crunch);
        }
        if (!a.ok || !b.ok)
        {
            state.SkipWithError(a.ok ? "the do-nothing program failed" : "the crunch failed");
            return;
        }
        state.SetIterationTime(a.wall_seconds);
        ratios.push_back(a.wall_seconds / b.wall_seconds);
        cpu_ratios.push_back(a.cpu_seconds / b.cpu_seconds);
        ours.push_back(a.wall_seconds * 1e6);
        floor.push_back(b.wall_seconds * 1e6);
        faults.push_back(static_cast<double>(a.page_faults));
        floor_faults.push_back(static_cast<double>(b.page_faults));
    }
    state.counters["ratio"] = bench::median(ratios);
    state.counters["cpu_ratio"] = bench::median(cpu_ratios);
    state.counters["molvar_us"] = bench::median(ours);
    state.counters["do_nothing_us"] = bench::median(floor);
    state.counters["faults"] = bench::median(faults);
    state.counters["do_nothing_faults"] = bench::median(floor_faults);
}

void register_process_benchmarks()
{
    for (const bench::table_pair& tables :
         bench::table_pairs({{"100KB", "100000"}, {"1.2MB", "1200000"}, {"limit", "limit"}}))
    {
        int iterations = tables.label == "100KB" ? 400 : 60;
        benchmark::RegisterBenchmark(("BM_process_crunch/" + tables.label).c_str(), crunch_paired,
                                     crunch_setup{tables, YLIB_BENCH_DO_NOTHING, memory_folder})
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(iterations);
        if (tables.label != "100KB")
        {
            continue;
        }
        benchmark::RegisterBenchmark("BM_process_crunch_vs_static/100KB", crunch_paired,
                                     crunch_setup{tables, YLIB_BENCH_DO_NOTHING_STATIC, memory_folder})
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark("BM_process_crunch_disk/100KB", crunch_paired,
                                     crunch_setup{tables, YLIB_BENCH_DO_NOTHING, disk_folder})
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(iterations);
    }
}

// ---- generated tables -------------------------------------------------------------------------

std::string slot_name(int s)
{
    return "slot_" + std::to_string(s);
}

std::string customization_table(int slots)
{
    std::string xml = "<root><Table><Custom_vehicle_properties><Component_Slots>";
    for (int s = 0; s < slots; ++s)
    {
        xml += "<Slot><Name>" + slot_name(s) + "</Name><Camera_Info>cam</Camera_Info><Components>";
        for (int c = 0; c < 8; ++c)
        {
            xml += "<Component><Name>part_" + std::to_string(c) + "</Name><DisplayName>Part " +
                   std::to_string(c) +
                   "</DisplayName><Price>100</Price><Buyable>yes</Buyable><Properties><Variant_component>"
                   "<VID_list>1,2,3</VID_list><Material_list>paint, trim</Material_list>"
                   "</Variant_component></Properties></Component>";
        }
        xml += "</Components></Slot>";
    }
    xml += "</Component_Slots><Color_Slots><Slot><Name>paint</Name><Components><Component><Name>coat</Name>"
           "<Color_slots>";
    for (int k = 0; k < 16; ++k)
    {
        xml += "<Color_slot><Name>Color_" + std::to_string(k) +
               "</Name><Material_list>paint</Material_list><Palettes><Palette><Name>p</Name></Palette>"
               "</Palettes></Color_slot>";
    }
    return xml + "</Color_slots></Component></Components></Slot></Color_Slots></Custom_vehicle_properties>"
                 "</Table></root>";
}

std::string variant_table(int variants, int slots)
{
    std::string xml = "<root><Table><Vehicle><Variants>";
    for (int v = 0; v < variants; ++v)
    {
        xml += "<Variant><Name>variant_" + std::to_string(v) +
               "</Name><Weight>1</Weight><Type>rich</Type>"
               "<Components><Component_Group><Component_Chances>";
        for (int c = 0; c < 4; ++c)
        {
            // Late slots and late components: the longest lookups.
            int s = slots - 1 - (v + c) % slots;
            xml += "<Component_Chance><Weight>25</Weight><Components><Component_Element><Slot>" +
                   slot_name(s) +
                   "</Slot><Component>part_7</Component></Component_Element><Component_Element><Slot>" +
                   slot_name(s) +
                   "</Slot><Component>part_6</Component></Component_Element></Components>"
                   "</Component_Chance>";
        }
        xml += "</Component_Chances></Component_Group></Components><Colors><Color_Group><Color_Chances>"
               "<Color_Chance><Weight>100</Weight><Color_Choices>";
        for (int k = 0; k < 2; ++k)
        {
            xml += "<Color_Choice><Slot>paint</Slot><Component>coat</Component><Color_Slot>Color_" +
                   std::to_string(15 - k) +
                   "</Color_Slot><Color><Color_Pool>pool</Color_Pool></Color></Color_Choice>";
        }
        xml += "</Color_Choices></Color_Chance></Color_Chances></Color_Group></Colors></Variant>";
    }
    return xml + "</Variants></Vehicle></Table></root>";
}

void BM_crunch_tables(benchmark::State& state)
{
    int variants = static_cast<int>(state.range(0));
    int slots = variants < 255 ? variants : 255;
    fs::path custom = memory_folder() / ("custom_" + std::to_string(variants) + ".xtbl");
    fs::path variant = memory_folder() / ("variants_" + std::to_string(variants) + ".xtbl");
    std::string custom_text = customization_table(slots);
    std::string variant_text = variant_table(variants, slots);
    std::ofstream(custom) << custom_text;
    std::ofstream(variant) << variant_text;
    cf_init(nullptr, nullptr, nullptr, false);
    xml_set_node_pool(&temp_pool);
    size_t image_size = 0;
    for (auto _ : state)
    {
        temp_pool.private_clear(nullptr, 0);
        data_image_reset();
        auto* root = static_cast<vehicle_customization*>(image_alloc(sizeof(vehicle_customization)));
        bool ok = read_customization_table(custom.c_str(), root) && read_variant_table(variant.c_str(), root);
        cf_handle* file = cf_open_memory(nullptr, 1 << 20, "wb", 0, nullptr);
        ok = ok && write_target_items(file, root);
        cf_close(file);
        image_size = data_pool.private_get_space_used();
        if (!ok)
        {
            state.SkipWithError("the crunch failed");
            break;
        }
    }
    state.SetComplexityN(variants);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(custom_text.size() + variant_text.size()));
    state.counters["image_bytes"] = static_cast<double>(image_size);
}
BENCHMARK(BM_crunch_tables)
    ->RangeMultiplier(2)
    ->Range(16, 4096)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    register_process_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(memory_folder(), ignored); // the generated tables and targets
    fs::remove_all(disk_folder(), ignored);
    return 0;
}
