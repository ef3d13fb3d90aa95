// The index that the readers' and the checks' lookups go through.
#include "checksum_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<uint32_t> items_of(const checksum_index& index, uint64_t key)
{
    std::vector<uint32_t> items;
    for (uint32_t i = index.first(key); i != checksum_index::NONE; i = index.next(i))
    {
        items.push_back(i);
    }
    return items;
}

TEST(checksum_index, every_key_chains_its_items_in_list_order)
{
    checksum_index index;
    EXPECT_EQ(index.first(7), checksum_index::NONE); // nothing assigned yet
    // Keys that differ only above the bits a small table looks at, repeated and interleaved.
    std::vector<uint64_t> keys;
    for (uint64_t i = 0; i < 600; ++i)
    {
        keys.push_back((i % 5) << 40 | (i % 3));
    }
    index.assign(keys.data(), static_cast<uint32_t>(keys.size()));
    for (uint64_t k = 0; k < 15; ++k)
    {
        uint64_t key = (k % 5) << 40 | (k % 3);
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < keys.size(); ++i)
        {
            if (keys[i] == key)
            {
                expected.push_back(i);
            }
        }
        EXPECT_EQ(items_of(index, key), expected) << k;
    }
    EXPECT_TRUE(items_of(index, uint64_t{9} << 40).empty());

    index.assign(keys.data(), 0); // assigned again: the earlier items are gone
    EXPECT_EQ(index.first(keys[0]), checksum_index::NONE);
    EXPECT_EQ(slot_member_key(3, 0xDEADBEEF), 0x3DEADBEEFull);
}

} // namespace
