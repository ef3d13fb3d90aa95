// The limit of mounted entries counts every entry, also one whose name an earlier pack already
// mounted: mounting one pack twice fills the index as two packs of distinct names would.
#include "base/ylib_settings.h"
#include "cfile/packfile.h"
#include "cfile/packfile_index.h"
#include "support/pack_builder.h"
#include "support/scratch_dir.h"
#include "system/ylib_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

class PackfileLimit : public ::testing::Test
{
protected:
    // Two mounts of 130,000 entries need about 17 MB of directory records.
    static void SetUpTestSuite()
    {
        ylib_settings settings;
        settings.mempool_size = 40u << 20;
        ASSERT_TRUE(ylib_system_init(nullptr, 0, true, &settings));
        packfile_pool_settings pools{32u << 20, 1u << 16};
        ASSERT_TRUE(packfile_setup_pools(&pools));
    }
    void TearDown() override { packfile_shutdown(); }

    scratch_dir dir_;
};

TEST_F(PackfileLimit, EntriesWhoseNamesAreMountedAlreadyCountTowardTheLimit)
{
    constexpr uint32_t COUNT = 130000; // twice is more than the 256000 the index holds
    pack_builder pack;
    for (uint32_t i = 0; i < COUNT; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "n%06u", i);
        pack.entries.push_back({name, std::string(), 0, 0});
    }
    pack.write("half.pack");
    pack.write("again.pack");
    ASSERT_NE(packfile_mount("half.pack", PACKFILE_TYPE_DISK), nullptr);
    EXPECT_EQ(packfile_mount("again.pack", PACKFILE_TYPE_ALT), nullptr);
    // The refused pack left nothing behind: its names answer from the first pack only.
    const packfile_entry* entry = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(packfile_find_entry("n000007", PACKFILE_TYPE_ALT, &entry, &size));
    EXPECT_TRUE(packfile_find_entry("N000007", PACKFILE_TYPE_DISK, &entry, &size));

    // What is left of the limit still mounts, to the last entry.
    pack.entries.resize(PACKFILE_INDEX_CAPACITY - COUNT);
    pack.write("rest.pack");
    ASSERT_NE(packfile_mount("rest.pack", PACKFILE_TYPE_ALT), nullptr);
    ASSERT_TRUE(packfile_find_entry("n000007", PACKFILE_TYPE_ALT, &entry, &size));
    pack.entries.resize(1);
    pack.write("one.pack");
    EXPECT_EQ(packfile_mount("one.pack", PACKFILE_TYPE_AUX), nullptr);
}

} // namespace
