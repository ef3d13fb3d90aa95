// Finding packfile entries by name through the index built at mount: which entry answers when
// names repeat across packs and inside one, every name among thousands, and lookups from
// several threads while another pack mounts.
#include "cfile/cfile.h"
#include "cfile/packfile.h"
#include "support/pack_builder.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Mounts packs written by pack_builder and looks up their entries. The pools are set up once for
// the suite while packfile_shutdown runs after each test, so they must outlast a shutdown.
class PackfileIndex : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(ylib_system_init(nullptr, 0, true, nullptr));
        packfile_pool_settings pools{4 << 20, 1 << 16};
        ASSERT_TRUE(packfile_setup_pools(&pools));
    }
    // Runs before dir_ is destroyed, so the packs are let go first.
    void TearDown() override { packfile_shutdown(); }

    // The bytes of the entry a lookup answers, read through cfile at the location.
    static std::string read_entry(const char* name, int32_t location)
    {
        cf_handle* handle = cf_open(name, "rb", 0, false, location);
        if (handle == nullptr)
        {
            // A text that none of the entries holds, so a failed open can't pass for an empty
            // entry.
            return "(not found)";
        }
        std::string bytes(cf_size(handle), '\0');
        // A short read leaves zero bytes at the end of the string, which the caller sees as a
        // mismatch.
        cf_read(bytes.data(), cf_size(handle), handle);
        cf_close(handle);
        return bytes;
    }

    static std::string many_name(uint32_t i)
    {
        char name[80];
        // For i = 7 this gives data\vehicles\car_00007\car_00007.xtbl, 38 characters, well inside
        // the buffer.
        std::snprintf(name, sizeof(name), "data\\vehicles\\car_%05u\\car_%05u.xtbl", i, i);
        return name;
    }

    scratch_dir dir_;
};

} // namespace

TEST_F(PackfileIndex, TheEarliestMountedEntryOfANameAnswersAmongThePacksTheMaskSelects)
{
    pack_builder first;
    first.add_plain("shared/name.bin", "first");
    first.add_plain("SHARED\\NAME.BIN", "first again"); // a name twice in one pack: the first counts
    first.add_plain("first/only.bin", "only in first");
    first.write("first.pack");
    pack_builder second;
    second.add_plain("Shared\\Name.bin", "second");
    second.write("second.pack");
    pack_builder third;
    third.compressed = true;
    third.add_deflated("shared/name.bin", "third");
    third.write("third.pack");
    // Mount order decides which entry answers: a lookup over disk and alt packs must give the 5
    // bytes of first.pack, not the 6 of second.pack.
    ASSERT_NE(packfile_mount("first.pack", PACKFILE_TYPE_DISK), nullptr);
    ASSERT_NE(packfile_mount("second.pack", PACKFILE_TYPE_ALT), nullptr);
    ASSERT_NE(packfile_mount("third.pack", PACKFILE_TYPE_DISK), nullptr);
    ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 0, true));
    ASSERT_TRUE(cf_add_search_location(CF_KIND_PACKFILE, 1, true));

    struct case_t
    {
        const char* name;
        uint32_t mask;
        uint32_t size; // 0: not found
    };
    // Sizes identify the entries: 5 is "first", 6 "second", 13 "only in first", and the repeated
    // name inside first.pack would give 11. The entry in third.pack also has 5 bytes, so it takes
    // the cfile reads at the end to tell it from the first.
    const case_t cases[] = {
        {"shared/name.bin", PACKFILE_TYPE_DISK, 5},
        {"shared/name.bin", PACKFILE_TYPE_ALT, 6},
        {"shared/name.bin", PACKFILE_TYPE_ALT | PACKFILE_TYPE_DISK, 5},
        {"shared/name.bin", PACKFILE_TYPE_MEMORY, 0},
        {"FIRST/ONLY.BIN", PACKFILE_TYPE_DISK, 13},
        {"first/only.bin", PACKFILE_TYPE_ALT, 0},
        {"first/only.bi", PACKFILE_TYPE_DISK, 0},
        {"first/only.bin.", PACKFILE_TYPE_DISK, 0},
        {"", PACKFILE_TYPE_DISK, 0},
    };
    for (const case_t& c : cases)
    {
        const packfile_entry* entry = nullptr;
        // Starts at 0, so a lookup that finds nothing must leave no size behind.
        uint32_t size = 0;
        EXPECT_EQ(packfile_find_entry(c.name, c.mask, &entry, &size), c.size != 0) << c.name << " " << c.mask;
        EXPECT_EQ(size, c.size) << c.name << " " << c.mask;
    }
    EXPECT_EQ(read_entry("shared\\name.bin", 0), "first");
    EXPECT_EQ(read_entry("shared\\name.bin", 1), "second");
}

TEST_F(PackfileIndex, EveryNameAmongThousandsIsFoundWithItsOwnEntry)
{
    constexpr uint32_t COUNT = 20000;
    pack_builder many;
    for (uint32_t i = 0; i < COUNT; ++i)
    {
        // Sizes tell the entries apart; the names differ only in their digits.
        many.entries.push_back({many_name(i), std::string(), i, 0});
    }
    // Only the last entry gets bytes, 19999 of them to match its size. The others claim sizes
    // without stored data, which is enough because this test never reads them.
    many.entries.back().stored = std::string(COUNT - 1, 'z');
    many.write("many.pack");
    ASSERT_NE(packfile_mount("many.pack", PACKFILE_TYPE_DISK), nullptr);
    for (uint32_t i = 0; i < COUNT; ++i)
    {
        const packfile_entry* entry = nullptr;
        // No entry is this large, so a lookup that returns true without setting size fails even
        // for entry 0.
        uint32_t size = COUNT;
        std::string name = many_name(i);
        for (char& c : name)
        {
            // Asks in capitals with the other separator, such as
            // DATA/VEHICLES/CAR_00007/CAR_00007.XTBL. The cast to unsigned char keeps negative
            // char values away from toupper, which doesn't accept them.
            c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        ASSERT_TRUE(packfile_find_entry(name.c_str(), PACKFILE_TYPE_DISK, &entry, &size)) << name;
        ASSERT_EQ(size, i) << name;
    }
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(packfile_find_entry(many_name(COUNT).c_str(), PACKFILE_TYPE_DISK, &entry, &size));
    // TearDown shuts down again after this, so shutdown has to work with nothing mounted.
    packfile_shutdown();
    EXPECT_FALSE(packfile_find_entry(many_name(1).c_str(), PACKFILE_TYPE_DISK, &entry, &size))
        << "forgotten at shutdown";
}

TEST_F(PackfileIndex, LookupsOnSeveralThreadsRunWhileAnotherPackMounts)
{
    constexpr uint32_t COUNT = 2000;
    pack_builder first;
    pack_builder later;
    for (uint32_t i = 0; i < COUNT; ++i)
    {
        first.entries.push_back({many_name(i), std::string(), i, 0});
        later.entries.push_back({many_name(COUNT + i), std::string(), i, 0});
    }
    first.entries.back().stored = std::string(COUNT, 'z');
    later.entries.back().stored = std::string(COUNT, 'z');
    first.write("first.pack");
    later.write("later.pack");
    ASSERT_NE(packfile_mount("first.pack", PACKFILE_TYPE_DISK), nullptr);
    std::atomic<uint32_t> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (uint32_t round = 0; round < 5; ++round)
                {
                    // Each thread takes every fourth name, thread 1 asking for 1, 5, 9 up to 1997.
                    // They ask only for names in first.pack, since whether later.pack is mounted
                    // yet depends on timing.
                    for (uint32_t i = t; i < COUNT; i += 4)
                    {
                        const packfile_entry* entry = nullptr;
                        uint32_t size = COUNT;
                        if (!packfile_find_entry(many_name(i).c_str(), PACKFILE_TYPE_DISK, &entry, &size) ||
                            size != i)
                        {
                            ++wrong;
                        }
                    }
                }
            });
    }
    // EXPECT, not ASSERT: a failing ASSERT would return with the threads still joinable, and
    // destroying them then terminates the program.
    EXPECT_NE(packfile_mount("later.pack", PACKFILE_TYPE_DISK), nullptr);
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0u);
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    // Name 2007 is entry 7 of later.pack, so the pack mounted during the lookups must be indexed
    // as well.
    EXPECT_TRUE(packfile_find_entry(many_name(COUNT + 7).c_str(), PACKFILE_TYPE_DISK, &entry, &size));
    EXPECT_EQ(size, 7u);
}
