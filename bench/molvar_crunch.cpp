// What a crunch costs.
//
// BM_process_*: whole runs of a process, as a build runs the tool: the do-nothing C++ program
// (the floor every process pays), and molvar crunching the example vehicle into a fresh folder
// and over the target of an earlier run.
// BM_crunch_tables/N: both readers and the writer in this process, over generated tables of N
// variants (and up to 256 slots of 8 components), to show that the cost grows linearly with the
// size of the tables up to the image limit; the tables' size is reported as bytes processed.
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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

// In memory (/dev/shm) where there is such a file system: a disk's journal makes creating and
// emptying files vary by milliseconds on a busy machine, which would hide what the tool costs.
fs::path bench_folder()
{
    static fs::path folder = []
    {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("molvar_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();
    return folder;
}

// Runs the program with its output thrown away and answers its exit code.
int run_process(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
    {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_process_do_nothing(benchmark::State& state)
{
    for (auto _ : state)
    {
        if (run_process({YLIB_BENCH_DO_NOTHING}) != 0)
        {
            state.SkipWithError("the do-nothing program failed");
        }
    }
}
BENCHMARK(BM_process_do_nothing)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A build crunches into a fresh tree or over the target of the last build; emptying an existing
// file costs the file system a truncation (milliseconds on a busy ext4), so both are measured.
void crunch_example(benchmark::State& state, bool over_existing)
{
    ::setenv("YLIB_REGISTRY_FILE", "/nonexistent/registry.reg", 1); // no project: no checkout
    std::string root = YLIB_TEST_SOURCE_ROOT;
    std::string out = (bench_folder() / "out").string() + "/";
    std::vector<std::string> arguments = {YLIB_TOOL_MOLVAR,
                                          "-working_dir",
                                          out,
                                          "-vehicle",
                                          "coupe",
                                          "-cust_table",
                                          root + "/examples/coupe_customization.xtbl",
                                          "-variant_table",
                                          root + "/examples/coupe_variants.xtbl"};
    for (auto _ : state)
    {
        if (!over_existing)
        {
            state.PauseTiming();
            fs::remove(out + "coupe.cvtf_pc");
            state.ResumeTiming();
        }
        if (run_process(arguments) != 0)
        {
            state.SkipWithError("the crunch failed");
        }
    }
}

void BM_process_crunch_example(benchmark::State& state)
{
    crunch_example(state, false);
}
BENCHMARK(BM_process_crunch_example)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_process_crunch_example_over_existing_target(benchmark::State& state)
{
    crunch_example(state, true);
}
BENCHMARK(BM_process_crunch_example_over_existing_target)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    fs::path custom = bench_folder() / ("custom_" + std::to_string(variants) + ".xtbl");
    fs::path variant = bench_folder() / ("variants_" + std::to_string(variants) + ".xtbl");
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(bench_folder(), ignored); // the generated tables and targets
    return 0;
}
