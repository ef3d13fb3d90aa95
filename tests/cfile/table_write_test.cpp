// Hash tables written through the file layer once it has started: the whole state in the
// target byte order.
#include "cfile_fixture.h"

#include "util/hash_table.h"

#include <memory>

namespace
{

using name_table = str_data_hash_table_cached<char*, 1024, uint16_t>;

TEST_F(cfile_test, HashTablesWriteTheirWholeStateInTheTargetByteOrder)
{
    auto table = std::make_unique<name_table>();
    char first[] = "first";
    char second[] = "second";
    ASSERT_TRUE(table->insert_with_data("wheels", first));
    ASSERT_TRUE(table->insert_with_data("body", second));

    for (int platform : {0, 2})
    {
        cf_set_target_platform(platform);
        bool wrote = false;
        std::vector<unsigned char> bytes = written([&](cf_handle* file) { wrote = table->write(file); });
        EXPECT_TRUE(wrote) << "platform " << platform;
        // word, free_head, 1024 heads and 1024 next (16-bit), 1024 keys (32-bit), a pad to 4,
        // then 1024 data words.
        ASSERT_EQ(bytes.size(), 4u + 2u + 2048u + 2048u + 4096u + 2u + 4096u) << "platform " << platform;
        EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
        // Two entries taken: the free chain now starts at entry 2.
        EXPECT_EQ(bytes[4], platform == 0 ? 2 : 0);
        EXPECT_EQ(bytes[5], platform == 0 ? 0 : 2);
    }
}

} // namespace
