// Streaming a 64 MiB zlib-compressed packfile entry from disk (overlapped unbuffered reads that
// run ahead of the decompression) against inflating the same compressed bytes from memory in
// one call. The target: the disk read reaches at least
// 90% of the in-memory figure, the overlap hiding the disk.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "cfile/packfile_format.h"
#include "system/ylib_system.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

constexpr uint32_t ENTRY_SIZE = 64u << 20;
const char Entry_name[] = "bench\\big_entry.bin";

// Game data: runs of structured text broken by stretches that compress poorly.
std::vector<unsigned char> make_entry()
{
    std::vector<unsigned char> data(ENTRY_SIZE);
    uint32_t seed = 99;
    static const char words[] = "<component name=\"wheel_front_left\" crc=\"0x1f2e3d4c\" weight=\"3\"/>\n";
    for (size_t i = 0; i < data.size(); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = (seed >> 30) == 0 ? static_cast<unsigned char>(seed >> 16)
                                    : static_cast<unsigned char>(words[i % (sizeof(words) - 1)]);
    }
    return data;
}

struct bench_pack
{
    std::string path;
    std::vector<unsigned char> raw;
    std::vector<unsigned char> packed;
};

// One compressed entry, laid out as cfile/packfile_format.h says.
void write_pack(const bench_pack& pack)
{
    const std::string name = Entry_name;
    packfile_header header{};
    std::memcpy(header.magic, PACKFILE_MAGIC, 4);
    header.version = PACKFILE_VERSION;
    header.flags = PACKFILE_FLAG_COMPRESSED;
    header.entry_count = 1;
    header.names_size = static_cast<uint32_t>(name.size() + 1);
    header.data_sector = 1;
    packfile_disk_entry entry{0, ENTRY_SIZE, static_cast<uint32_t>(pack.packed.size()), 1};
    std::vector<char> head(PACKFILE_SECTOR_SIZE, '\0');
    std::memcpy(head.data(), &header, sizeof(header));
    std::memcpy(head.data() + sizeof(header), &entry, sizeof(entry));
    std::memcpy(head.data() + sizeof(header) + sizeof(entry), name.c_str(), name.size() + 1);
    std::ofstream out(pack.path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(pack.packed.data()),
              static_cast<std::streamsize>(pack.packed.size()));
    std::vector<char> pad((PACKFILE_SECTOR_SIZE - pack.packed.size() % PACKFILE_SECTOR_SIZE) %
                          PACKFILE_SECTOR_SIZE);
    out.write(pad.data(), static_cast<std::streamsize>(pad.size()));
}

bench_pack& the_pack()
{
    static bench_pack pack = []
    {
        bench_pack made;
        made.path = (std::filesystem::current_path() / "bench_packfile_read.pack").string();
        made.raw = make_entry();
        uLongf size = compressBound(ENTRY_SIZE);
        made.packed.resize(size);
        compress2(made.packed.data(), &size, made.raw.data(), ENTRY_SIZE, 6);
        made.packed.resize(size);
        write_pack(made);
        ylib_system_init(nullptr, 0, true, nullptr);
        packfile_pool_settings pools{1 << 16, 1 << 16};
        packfile_setup_pools(&pools);
        packfile_mount(made.path.c_str(), PACKFILE_TYPE_DISK);
        cf_add_search_location(CF_KIND_PACKFILE, 0, true);
        return made;
    }();
    return pack;
}

void BM_inflate_from_memory(benchmark::State& state)
{
    bench_pack& pack = the_pack();
    std::vector<unsigned char> out(ENTRY_SIZE);
    for (auto _ : state)
    {
        uLongf size = ENTRY_SIZE;
        if (uncompress(out.data(), &size, pack.packed.data(), static_cast<uLong>(pack.packed.size())) !=
                Z_OK ||
            size != ENTRY_SIZE)
        {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ENTRY_SIZE);
    state.counters["compressed_MiB"] = static_cast<double>(pack.packed.size()) / 1048576.0;
}
BENCHMARK(BM_inflate_from_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_packfile_compressed_read(benchmark::State& state)
{
    bench_pack& pack = the_pack();
    std::vector<unsigned char> out(ENTRY_SIZE);
    for (auto _ : state)
    {
        cf_handle* handle = cf_open(Entry_name, "rb", 0, false, 0);
        uint32_t got = handle != nullptr ? cf_read(out.data(), ENTRY_SIZE, handle) : 0;
        cf_close(handle);
        if (got != ENTRY_SIZE)
        {
            state.SkipWithError("packfile read failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (std::memcmp(out.data(), pack.raw.data(), ENTRY_SIZE) != 0)
    {
        state.SkipWithError("packfile read differs from the source");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ENTRY_SIZE);
}
BENCHMARK(BM_packfile_compressed_read)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
