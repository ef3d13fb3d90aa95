// Reading files of every kind the way a streaming reader does: seeks from every origin, pieces
// of every size in any order, on disk files (synchronous and asynchronous), memory files, and
// packfile entries plain, stored or compressed, from disk regions and from memory.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "os/timers.h"
#include "support/pack_builder.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

enum class kind
{
    disk,
    disk_async,
    memory,
    pack_plain,
    pack_stored,     // stored as it is inside a compressed pack
    pack_compressed, // streamed from the pack's disk file
    memory_pack_plain,
    memory_pack_compressed,
};

const char* kind_name(kind k)
{
    static const char* const names[] = {"disk",
                                        "disk async",
                                        "memory",
                                        "pack plain",
                                        "pack stored",
                                        "pack compressed",
                                        "memory pack plain",
                                        "memory pack compressed"};
    return names[static_cast<int>(k)];
}

constexpr kind All_kinds[] = {kind::disk,
                              kind::disk_async,
                              kind::memory,
                              kind::pack_plain,
                              kind::pack_stored,
                              kind::pack_compressed,
                              kind::memory_pack_plain,
                              kind::memory_pack_compressed};

class EntryAccess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ylib_system_init(nullptr, 0, true, nullptr));
        packfile_pool_settings pools{1 << 20, 8 << 20};
        ASSERT_TRUE(packfile_setup_pools(&pools));
    }

    void SetUp() override
    {
        // Sizes are whole sectors, so the asynchronous handle can read at every position used.
        // The large file compresses to about 630 KiB: streamed in several blocks, through
        // every read-ahead slot.
        files_ = {{"small.bin", sample_bytes(300 * 512, 1)}, {"large.bin", sample_bytes(4096 * 512, 2)}};
        pack_builder plain;
        pack_builder packed;
        packed.compressed = true;
        for (const auto& [name, bytes] : files_)
        {
            scratch_dir::write("disk/" + name, bytes);
            plain.add_plain("p/" + name, bytes);
            packed.add_deflated("z/" + name, bytes);
            packed.add_plain("s/" + name, bytes);
        }
        plain.write("plain.pack");
        packed.write("z.pack");
        ASSERT_NE(packfile_mount("plain.pack", PACKFILE_TYPE_DISK), nullptr);
        ASSERT_NE(packfile_mount("z.pack", PACKFILE_TYPE_DISK), nullptr);
        ASSERT_NE(packfile_mount("plain.pack", PACKFILE_TYPE_MEMORY), nullptr);
        ASSERT_NE(packfile_mount("z.pack", PACKFILE_TYPE_MEMORY), nullptr);
        ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 0, true));
        ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, CF_MEMORY_LOCATION, false));
    }

    void TearDown() override { packfile_shutdown(); }

    cf_handle* open(kind k, const std::string& name, std::string& bytes)
    {
        switch (k)
        {
        case kind::disk:
            return cf_open(("disk/" + name).c_str(), "rb", 0, false, 0);
        case kind::disk_async:
            return cf_open(("disk/" + name).c_str(), "rb", 0, true, 0);
        case kind::memory:
            return cf_open_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), "rb", 0, nullptr);
        case kind::pack_plain:
            return cf_open(("p/" + name).c_str(), "rb", 0, false, 0);
        case kind::pack_stored:
            return cf_open(("s/" + name).c_str(), "rb", 0, false, 0);
        case kind::pack_compressed:
            return cf_open(("z/" + name).c_str(), "rb", 0, false, 0);
        case kind::memory_pack_plain:
            return cf_open(("p/" + name).c_str(), "rb", 0, false, CF_MEMORY_LOCATION);
        case kind::memory_pack_compressed:
            return cf_open(("z/" + name).c_str(), "rb", 0, false, CF_MEMORY_LOCATION);
        }
        return nullptr;
    }

    // Reads count bytes at the handle's position and compares them with the source.
    static void expect_read(cf_handle* handle, const std::string& source, uint32_t count,
                            const std::string& where)
    {
        uint32_t at = cf_tell(handle);
        std::vector<char> got(count);
        ASSERT_EQ(cf_read(got.data(), count, handle, true), count) << where << " at " << at;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), source.begin() + at)) << where << " at " << at;
        EXPECT_EQ(cf_tell(handle), at + count) << where;
    }

    std::vector<std::pair<std::string, std::string>> files_;
    scratch_dir dir_;
};

} // namespace

TEST_F(EntryAccess, EverySeekModeWorksOnEveryHandleKind)
{
    struct step
    {
        int64_t offset; // from the origin; with origin 2, from the end (negative)
        int32_t origin;
        bool accepted;
        int64_t position; // where the handle then stands (-1: where it stood)
    };
    for (auto& [name, bytes] : files_)
    {
        const int64_t size = static_cast<int64_t>(bytes.size());
        // Every position a multiple of 512, and 512 bytes read after each step that lands
        // before the end.
        const step script[] = {
            {2048, 0, true, 2048},
            {1024, 1, true, 2048 + 512 + 1024},
            {-4096, 2, true, size - 4096},
            {-8192, 1, true, size - 4096 + 512 - 8192}, // backwards from the current position
            {0, 2, true, size},
            {512, 0, true, 512}, // far back: a compressed entry starts again
            {-1024, 0, false, -1},
            {512, 2, false, -1},
            {-(1 << 30), 1, false, -1},
            {0, 3, false, -1},
            {size - 1024, 0, true, size - 1024},
        };
        for (kind k : All_kinds)
        {
            std::string where = std::string(kind_name(k)) + " " + name;
            cf_handle* handle = open(k, name, bytes);
            ASSERT_NE(handle, nullptr) << where;
            for (const step& s : script)
            {
                uint32_t before = cf_tell(handle);
                EXPECT_EQ(cf_seek(handle, static_cast<int32_t>(s.offset), s.origin), s.accepted)
                    << where << " seek " << s.offset << " from " << s.origin;
                EXPECT_EQ(cf_tell(handle), s.position < 0 ? before : static_cast<uint32_t>(s.position))
                    << where;
                if (cf_tell(handle) < bytes.size())
                {
                    expect_read(handle, bytes, 512, where);
                }
            }
            EXPECT_EQ(cf_error(handle), CF_ERROR_NONE) << where;
            cf_close(handle);
        }
    }
}

TEST_F(EntryAccess, PiecesOfAnySizeInAnyOrderGiveEveryByte)
{
    std::mt19937 random(18);
    for (auto& [name, bytes] : files_)
    {
        const uint32_t size = static_cast<uint32_t>(bytes.size());
        // Pieces of up to 300000 bytes covering the file, read in shuffled order.
        std::vector<std::pair<uint32_t, uint32_t>> pieces;
        for (uint32_t at = 0; at < size;)
        {
            uint32_t length = std::min(size - at, 1 + static_cast<uint32_t>(random() % 300000));
            pieces.push_back({at, length});
            at += length;
        }
        std::shuffle(pieces.begin(), pieces.end(), random);
        for (kind k : All_kinds)
        {
            if (k == kind::disk_async)
            {
                continue; // reads at sector positions only; the seek table covers it
            }
            std::string where = std::string(kind_name(k)) + " " + name;
            cf_handle* handle = open(k, name, bytes);
            ASSERT_NE(handle, nullptr) << where;
            for (auto [at, length] : pieces)
            {
                ASSERT_TRUE(cf_seek(handle, static_cast<int32_t>(at), 0)) << where;
                expect_read(handle, bytes, length, where);
            }
            cf_close(handle);
            // In order, in pieces of one size, to the end of the file.
            for (uint32_t piece : {4096u, 65536u, 4u << 20})
            {
                handle = open(k, name, bytes);
                std::string back(size, '\0');
                uint32_t at = 0;
                for (uint32_t got = 1; got != 0 && at < size; at += got)
                {
                    got = cf_read(back.data() + at, std::min(piece, size - at), handle);
                }
                EXPECT_EQ(at, size) << where << " piece " << piece;
                EXPECT_TRUE(back == bytes) << where << " piece " << piece;
                cf_close(handle);
            }
        }
    }
}

// A small piece (cut from the 64 KiB stage of a compressed entry) and then a large one that
// begins inside the stage and ends far behind it: the large one must go on exactly where the
// stage stopped. Read in order from the start, compared byte for byte.
TEST_F(EntryAccess, APieceThatLeavesTheStageGoesOnWhereItStopped)
{
    const std::vector<uint32_t> sequences[] = {
        {100, 200000},      {100, 200000, 100, 70000}, {65535, 1, 200000},
        {65535, 2, 200000}, {1, 65536, 131073, 5},     {4096, 4096, 300000},
    };
    auto& [name, bytes] = files_[1];
    for (kind k : All_kinds)
    {
        if (k == kind::disk_async)
        {
            continue; // reads at sector positions only
        }
        for (const std::vector<uint32_t>& pieces : sequences)
        {
            std::string where = std::string(kind_name(k)) + " pieces from " + std::to_string(pieces[0]);
            cf_handle* handle = open(k, name, bytes);
            ASSERT_NE(handle, nullptr) << where;
            for (uint32_t piece : pieces)
            {
                expect_read(handle, bytes, piece, where);
            }
            cf_close(handle);
        }
    }
}

namespace
{

std::set<std::string>& markers_seen()
{
    static std::set<std::string> names;
    return names;
}

void note_marker(const char* name, bool begin)
{
    if (begin)
    {
        markers_seen().insert(name);
    }
}

} // namespace

TEST_F(EntryAccess, ReadsMarkTheirWorkAndWhereTheyWait)
{
    struct case_t
    {
        kind k;
        const char* file;
        std::set<std::string> expected;
    };
    const case_t cases[] = {
        {kind::disk, "small.bin", {"cf_find_file_io_standard", "cf_read", "cf_size"}},
        {kind::disk_async, "small.bin", {"cf_read", "single read wait"}},
        {kind::pack_compressed,
         "small.bin",
         {"cf_find_file_io_packfile", "cf_read", "zlib decompress", "single read wait"}},
        {kind::pack_compressed,
         "large.bin",
         {"cf_read", "zlib decompress", "last large read wait", "last wait"}},
    };
    for (const case_t& c : cases)
    {
        std::string& bytes = files_[c.file == std::string("small.bin") ? 0 : 1].second;
        markers_seen().clear();
        profile_observe_for_tests(note_marker);
        cf_handle* handle = open(c.k, c.file, bytes);
        ASSERT_NE(handle, nullptr) << kind_name(c.k);
        std::vector<char> out(cf_size(handle));
        // 1000 bytes: the asynchronous handle reads them through its bounce buffer.
        EXPECT_EQ(cf_read(out.data(), 1000, handle, true), 1000u) << kind_name(c.k);
        cf_close(handle);
        profile_observe_for_tests(nullptr);
        for (const std::string& name : c.expected)
        {
            EXPECT_EQ(markers_seen().count(name), 1u) << kind_name(c.k) << " " << c.file << ": " << name;
        }
    }
}
