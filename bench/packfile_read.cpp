// Reading compressed packfile entries through the file layer, against inflating the same
// compressed bytes from memory in one call, and finding names among many entries.
//
//   row                                   | reference                       | target
//   whole read of a 64 MiB entry          | in-memory inflate of its bytes  | >= 0.9 of it
//   8 MiB entry in 4 KiB/64 KiB/4 MiB     | in-memory inflate of its bytes  | >= 0.9 of it
//   10 MB table entry in 64 KiB pieces    | in-memory inflate of its bytes  | >= 0.9 of it
//   whole read of a 112 KB entry          | in-memory inflate of its bytes  | >= 0.8 of it
//   lookup among 20,000 entries           | a linear scan as the layer made | >= 50x faster
//   100 KB table: cf_open/cf_read/cf_close| open/fstat/read/close           | <= 1.1x its time
//   100 KB table: xml_load_file           | plain read + xml_parse          | <= 1.1x its time
//
// Each round runs every row once, one after the other, so a load that comes and goes on the
// machine falls on all rows alike; the table shows medians over the rounds (argument 1: the
// number of rounds, 9 by default; argument 2: run only the rows whose name holds it). Ratios are the
// reference's time over the row's time for reads (1.0: as fast as inflating in memory) and the row's time
// over the reference's for the last two rows.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "cfile/packfile_directory.h"
#include "memory/mempool.h"
#include "parse/xml_load_file.h"
#include "support/pack_builder.h"
#include "system/ylib_system.h"
#include "util/fastxml.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace
{

using bytes = std::vector<unsigned char>;

// Game data: runs of structured text broken by stretches that compress poorly.
bytes game_data(size_t size, uint32_t seed)
{
    bytes data(size);
    static const char words[] = "<component name=\"wheel_front_left\" crc=\"0x1f2e3d4c\" weight=\"3\"/>\n";
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        data[i] = (seed >> 30) == 0 ? static_cast<unsigned char>(seed >> 16)
                                    : static_cast<unsigned char>(words[i % (sizeof(words) - 1)]);
    }
    return data;
}

// A customization table of about size bytes: tab-indented elements with varying texts.
bytes table_text(size_t size, uint32_t seed)
{
    std::string text = "<root>\n<Table>\n";
    std::mt19937 random(seed);
    while (text.size() + 200 < size)
    {
        text += "\t<Slot>\n\t\t<Name>slot_" + std::to_string(random() % 100000) + "</Name>\n\t\t<Weight>" +
                std::to_string(random() % 1000) + "</Weight>\n\t\t<Component>part_" +
                std::to_string(random() % 5000) + "_" + std::to_string(random() % 97) +
                "</Component>\n\t</Slot>\n";
    }
    text += "</Table>\n</root>\n";
    return bytes(text.begin(), text.end());
}

bytes deflated(const bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    bytes packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    packed.resize(size);
    return packed;
}

struct entry_spec
{
    std::string name;
    bytes raw;
    bytes packed; // empty: stored as it is
};

// A pack laid out as cfile/packfile_format.h says.
void write_pack(const std::string& path, const std::vector<entry_spec>& entries, bool compressed)
{
    pack_builder pack;
    pack.compressed = compressed;
    for (const entry_spec& e : entries)
    {
        const bytes& stored = e.packed.empty() ? e.raw : e.packed;
        pack.entries.push_back({e.name, std::string(stored.begin(), stored.end()),
                                static_cast<uint32_t>(e.raw.size()), static_cast<uint32_t>(e.packed.size())});
    }
    pack.write(path);
}

double seconds_of(const std::function<bool()>& work)
{
    auto start = std::chrono::steady_clock::now();
    if (!work())
    {
        std::fprintf(stderr, "a benchmark step failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool inflate_whole(const entry_spec& e, bytes& out)
{
    uLongf size = static_cast<uLongf>(e.raw.size());
    bool sound =
        uncompress(out.data(), &size, e.packed.data(), static_cast<uLong>(e.packed.size())) == Z_OK &&
        size == e.raw.size();
    benchmark::DoNotOptimize(out.data());
    return sound;
}

// Reads the entry through cfile in pieces of the given size, and checks the bytes once.
bool read_in_pieces(const entry_spec& e, bytes& out, uint32_t piece, bool check)
{
    cf_handle* handle = cf_open(e.name.c_str(), "rb", 0, false, 0);
    uint32_t size = static_cast<uint32_t>(e.raw.size());
    uint32_t at = 0;
    for (uint32_t got = 1; handle != nullptr && got != 0 && at < size; at += got)
    {
        got = cf_read(out.data() + at, std::min(piece, size - at), handle);
    }
    cf_close(handle);
    benchmark::DoNotOptimize(out.data());
    return at == size && (!check || std::memcmp(out.data(), e.raw.data(), size) == 0);
}

// The lookup the layer made before its index: every entry's name compared in turn, under one
// lock. Kept here as the reference the index is measured against.
struct linear_directory
{
    std::vector<std::string> names;
    std::mutex lock;

    bool find(const char* name)
    {
        std::lock_guard guard(lock);
        for (const std::string& candidate : names)
        {
            if (packfile_names_equal(candidate.c_str(), name))
            {
                return true;
            }
        }
        return false;
    }
};

struct row
{
    const char* name;
    std::function<bool()> work;
    std::function<bool()> reference;
    bool reference_over_row; // the ratio: reference / row (reads) or row / reference
    uint32_t repeat;         // work done this many times per sample (short rows)
    std::vector<double> times;
    std::vector<double> reference_times;
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const char* only = argc > 2 ? argv[2] : ""; // runs only the rows whose name holds this text
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_packfile_read_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    std::vector<entry_spec> entries = {
        {"bench\\big_entry.bin", game_data(64u << 20, 99), {}},
        {"bench\\mid_entry.bin", game_data(8u << 20, 7), {}},
        {"bench\\tables\\big_table.xtbl", table_text(10u * 1000 * 1000, 3), {}},
        {"bench\\tables\\small_table.xtbl", table_text(112u * 1000, 4), {}},
    };
    for (entry_spec& e : entries)
    {
        e.packed = deflated(e.raw);
    }
    write_pack("bench.pack", entries, true);
    std::vector<entry_spec> many;
    linear_directory linear;
    for (uint32_t i = 0; i < 20000; ++i)
    {
        char name[96];
        std::snprintf(name, sizeof(name), "data\\vehicles\\car_%05u\\tables\\car_%05u_variant.xtbl", i, i);
        many.push_back({name, {}, {}});
        linear.names.push_back(name);
    }
    write_pack("many.pack", many, false);
    bytes table = table_text(100u * 1000, 5);
    {
        std::ofstream out("table.xtbl", std::ios::binary);
        out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    }

    ylib_system_init(nullptr, 0, true, nullptr);
    packfile_pool_settings pools{4u << 20, 1u << 16};
    if (!packfile_setup_pools(&pools) || packfile_mount("bench.pack", PACKFILE_TYPE_DISK) == nullptr ||
        packfile_mount("many.pack", PACKFILE_TYPE_DISK) == nullptr ||
        !cf_add_search_location(CF_KIND_PACKFILE, 0, true))
    {
        std::fprintf(stderr, "the packs could not be mounted\n");
        return 1;
    }

    bytes out(64u << 20);
    bytes reference_out(64u << 20);
    // Page-aligned, as the loader's buffer is.
    alignas(4096) static char table_buffer[128 * 1024 + 1];
    alignas(16) static unsigned char node_block[8 << 20];
    mempool nodes(node_block, sizeof(node_block), "bench nodes", 16, 0);
    std::mt19937 random(1);
    constexpr uint32_t LOOKUPS = 2000;

    const entry_spec& big = entries[0];
    const entry_spec& mid = entries[1];
    const entry_spec& big_table = entries[2];
    const entry_spec& small_table = entries[3];
    auto inflate_of = [&](const entry_spec& e) { return [&] { return inflate_whole(e, reference_out); }; };
    auto pieces_of = [&](const entry_spec& e, uint32_t piece)
    { return [&, piece] { return read_in_pieces(e, out, piece, false); }; };
    std::vector<row> rows = {
        {"whole read, 64 MiB entry", pieces_of(big, 1u << 30), inflate_of(big), true, 1, {}, {}},
        {"4 KiB pieces, 8 MiB entry", pieces_of(mid, 4096), inflate_of(mid), true, 1, {}, {}},
        {"64 KiB pieces, 8 MiB entry", pieces_of(mid, 65536), inflate_of(mid), true, 1, {}, {}},
        {"4 MiB pieces, 8 MiB entry", pieces_of(mid, 4u << 20), inflate_of(mid), true, 1, {}, {}},
        {"64 KiB pieces, 10 MB table entry",
         pieces_of(big_table, 65536),
         inflate_of(big_table),
         true,
         1,
         {},
         {}},
        {"whole read, 112 KB entry",
         pieces_of(small_table, 1u << 30),
         inflate_of(small_table),
         true,
         20,
         {},
         {}},
        {"lookup among 20,000 entries",
         [&]
         {
             const packfile_entry* found = nullptr;
             uint32_t size = 0;
             bool all = true;
             for (uint32_t i = 0; i < LOOKUPS; ++i)
             {
                 all = packfile_find_entry(many[random() % many.size()].name.c_str(), PACKFILE_TYPE_DISK,
                                           &found, &size) &&
                       all;
             }
             return all;
         },
         [&]
         {
             bool all = true;
             for (uint32_t i = 0; i < LOOKUPS / 100; ++i)
             {
                 all = linear.find(many[random() % many.size()].name.c_str()) && all;
             }
             return all;
         },
         true,
         1,
         {},
         {}},
        {"100 KB table, cf_open/cf_read/cf_close",
         [&]
         {
             cf_handle* handle = cf_open("table.xtbl", "rb", 0, false, -1);
             uint32_t size = cf_size(handle);
             bool sound = handle != nullptr && cf_read(table_buffer, size, handle) == size;
             cf_close(handle);
             return sound;
         },
         [&]
         {
             int fd = ::open("table.xtbl", O_RDONLY | O_CLOEXEC);
             struct stat status;
             bool sound = fd >= 0 && ::fstat(fd, &status) == 0 &&
                          ::read(fd, table_buffer, static_cast<size_t>(status.st_size)) == status.st_size;
             ::close(fd);
             return sound;
         },
         false,
         50,
         {},
         {}},
        {"100 KB table, xml_load_file",
         [&]
         {
             nodes.private_clear();
             return xml_load_file("table.xtbl", &nodes) != nullptr;
         },
         [&]
         {
             nodes.private_clear();
             int fd = ::open("table.xtbl", O_RDONLY | O_CLOEXEC);
             struct stat status;
             bool sound = fd >= 0 && ::fstat(fd, &status) == 0 &&
                          ::read(fd, table_buffer, static_cast<size_t>(status.st_size)) == status.st_size;
             ::close(fd);
             return sound && xml_parse(table_buffer, static_cast<size_t>(status.st_size), &nodes) != nullptr;
         },
         false,
         20,
         {},
         {}},
    };

    // Every read is checked once against its source before anything is timed.
    for (const entry_spec* e : {&big, &mid, &big_table, &small_table})
    {
        for (uint32_t piece : {4096u, 65536u, 1u << 30})
        {
            if (!read_in_pieces(*e, out, piece, true))
            {
                std::fprintf(stderr, "%s read in pieces of %u differs from its source\n", e->name.c_str(),
                             piece);
                return 1;
            }
        }
    }
    std::erase_if(rows, [&](const row& x) { return std::strstr(x.name, only) == nullptr; });
    for (int r = 0; r < rounds; ++r)
    {
        for (row& x : rows)
        {
            x.reference_times.push_back(seconds_of(
                                            [&]
                                            {
                                                bool all = true;
                                                for (uint32_t i = 0; i < x.repeat; ++i)
                                                {
                                                    all = x.reference() && all;
                                                }
                                                return all;
                                            }) /
                                        x.repeat);
            x.times.push_back(seconds_of(
                                  [&]
                                  {
                                      bool all = true;
                                      for (uint32_t i = 0; i < x.repeat; ++i)
                                      {
                                          all = x.work() && all;
                                      }
                                      return all;
                                  }) /
                              x.repeat);
        }
    }
    std::printf("%-42s %14s %14s %8s\n", "row", "median (us)", "reference (us)", "ratio");
    for (row& x : rows)
    {
        // The ratio is the median of each round's own ratio: a round that the machine slowed
        // down slowed its row and its reference alike.
        std::vector<double> ratios;
        for (size_t r = 0; r < x.times.size(); ++r)
        {
            double per_round = x.reference_times[r] / x.times[r];
            ratios.push_back(x.reference_over_row ? per_round : 1 / per_round);
        }
        double time = median(x.times);
        double reference = median(x.reference_times);
        double ratio = median(ratios);
        if (std::strncmp(x.name, "lookup", 6) == 0)
        {
            time /= LOOKUPS;            // per lookup
            reference /= LOOKUPS / 100; // per scan
            ratio *= 100;
        }
        std::printf("%-42s %14.3f %14.3f %8.3f\n", x.name, time * 1e6, reference * 1e6, ratio);
    }
    std::printf("(%d rounds; lookup times are per lookup, its ratio today's scan over the index)\n", rounds);
    cf_shutdown();
    std::filesystem::current_path(folder.parent_path());
    std::filesystem::remove_all(folder);
    return 0;
}
