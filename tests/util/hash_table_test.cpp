/*
 * Pins the string hashes to fixed numbers, then drives the hash tables through inserting, finding,
 * resetting and writing. A table chains entries by index: heads gives the first entry of a bucket,
 * next leads to the following one, and the same index selects the data. The write tests install
 * file operations that append to a global byte vector, so exact offsets can be checked. That
 * vector and the byte-order flag are shared, which is why the fixture sets them up and restores
 * them around each test.
 */
#include "util/hash_table.h"
#include "util/string_hashes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

TEST(StringHashes, KnownValuesAndCaseBlindness)
{
    EXPECT_EQ(string_hash("ab", 1024), 227u);
    EXPECT_EQ(string_hash("AB", 1024), 227u);
    EXPECT_EQ(string_hash("", 1024), 0u);
    EXPECT_EQ(nocase_hash(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(nocase_hash(""), 0u);
    EXPECT_EQ(nocase_hash("a"), 97u);
    // The parts are combined by XOR, not addition: 6208 ^ 98 is 6178, whereas the sum would be
    // 6306.
    EXPECT_EQ(nocase_hash("ab"), (97u << 6) ^ 98u);
    EXPECT_EQ(nocase_hash("Wheel_Group"), nocase_hash("wHEEL_gROUP"));
    EXPECT_NE(nocase_hash("wheel"), nocase_hash("wheels"));
    EXPECT_EQ(nocase_hash("\x80"), 0xFFFFFF80u) << "high bytes widen as signed";
}

using small_table = str_data_hash_table_cached<int, 1024, uint16_t>;

TEST(HashTable, FillsToCapacityAndRefusesDuplicates)
{
    auto table = std::make_unique<small_table>();
    std::vector<std::string> keys;
    // One key more than the table holds. All are built before the first insert, because a growing
    // vector could move the texts behind the pointers already passed in.
    for (int i = 0; i < 1025; ++i)
    {
        keys.push_back("key" + std::to_string(i));
    }
    EXPECT_EQ(table->insert_entry(keys[0].c_str()), 0u) << "free entries go in index order";
    // Tested while entries are still free, so the refusal can only come from the duplicate.
    EXPECT_FALSE(table->insert("KEY0")) << "same text in other case, while there is room";
    // Starts at 1 because key 0 already occupies entry 0; these 1023 inserts use up the rest.
    for (int i = 1; i < 1024; ++i)
    {
        ASSERT_TRUE(table->insert_with_data(keys[i].c_str(), i)) << i;
    }
    EXPECT_EQ(table->free_head, small_table::NONE);
    EXPECT_FALSE(table->insert(keys[1024].c_str())) << "full";
    uint16_t e = table->find("Key77");
    ASSERT_NE(e, small_table::NONE);
    EXPECT_EQ(table->data[e], 77);

    table->reset();
    EXPECT_EQ(table->find(keys[5].c_str()), small_table::NONE);
    EXPECT_TRUE(table->insert(keys[5].c_str()));
}

TEST(HashTable, PlainTablesCompareKeysAsAddresses)
{
    auto table = std::make_unique<hash_table<const char*, string_hash, 1024, uint16_t>>();
    std::string a = "same";
    std::string b = "same";
    EXPECT_TRUE(table->insert(a.c_str()));
    // Both strings are alive at once, so their addresses differ although their texts, and thus
    // their buckets, are equal.
    EXPECT_TRUE(table->insert(b.c_str())) << "another address";
    EXPECT_FALSE(table->insert(a.c_str()));
}

TEST(HashTable, LaterKeyOfABucketIsFoundFirst)
{
    // Two texts that share a bucket of the 1024-bucket table.
    std::vector<std::string> names;
    std::string first, second;
    std::vector<int> seen(1024, -1);
    // Ends after at most 1025 names, since 1024 buckets cannot all stay distinct beyond that.
    for (int i = 0; second.empty(); ++i)
    {
        names.push_back("n" + std::to_string(i));
        uint32_t bucket = string_hash(names.back().c_str(), 1024);
        if (seen[bucket] >= 0)
        {
            first = names[static_cast<size_t>(seen[bucket])];
            second = names.back();
        }
        seen[bucket] = i;
    }
    auto table = std::make_unique<small_table>();
    uint16_t e1 = table->insert_entry(first.c_str());
    uint16_t e2 = table->insert_entry(second.c_str());
    uint32_t bucket = string_hash(first.c_str(), 1024);
    // A new entry goes to the front of its bucket and links to the older one, so both remain
    // reachable.
    EXPECT_EQ(table->heads[bucket], e2);
    EXPECT_EQ(table->next[e2], e1);
    EXPECT_EQ(table->find(first.c_str(), bucket), e1);
    EXPECT_EQ(table->find(second.c_str(), bucket), e2);
}

// A file that keeps what is written to it.
std::vector<unsigned char> File_bytes;
bool Big_endian = false;
uint32_t keep(void*, const void* data, uint32_t bytes)
{
    auto* p = static_cast<const unsigned char*>(data);
    File_bytes.insert(File_bytes.end(), p, p + bytes);
    // Returns the full count, so each write counts as complete.
    return bytes;
}
uint32_t tell(void*)
{
    return static_cast<uint32_t>(File_bytes.size());
}
bool big_endian()
{
    return Big_endian;
}
const hash_table_file_ops Memory_file = {keep, tell, big_endian};

struct table_write_test : testing::Test
{
    void SetUp() override
    {
        File_bytes.clear();
        hash_table_set_file_ops(&Memory_file);
    }
    void TearDown() override
    {
        hash_table_set_file_ops(nullptr);
        // Reset here and not at the end of the test, because TearDown runs even when an ASSERT
        // ends the test early.
        Big_endian = false;
    }
};

TEST_F(table_write_test, WritesEveryFieldInItsOwnWidthThenPaddedData)
{
    auto table = std::make_unique<small_table>();
    // Four different bytes make the order visible: the low byte 04 comes first in little-endian
    // output, 01 first when swapped.
    table->insert_with_data("ab", 0x01020304);
    ASSERT_TRUE(table->write(nullptr));
    // 4 + 2 + 1024 * 2 * 2 + 1024 * 4 = 8198, padded to 8200, then 4096 bytes of data.
    ASSERT_EQ(File_bytes.size(), 8200u + 4096u);
    EXPECT_EQ(File_bytes[4], 1) << "free_head, little-endian";
    EXPECT_EQ(File_bytes[5], 0);
    // The heads start after the 4 leading bytes and the 2 of free_head, with two bytes for each
    // bucket.
    size_t head_227 = 6 + 227 * 2;
    EXPECT_EQ(File_bytes[head_227], 0);
    EXPECT_EQ(File_bytes[head_227 + 1], 0) << "the bucket of \"ab\" holds entry 0";
    EXPECT_EQ(File_bytes[8198], 0);
    EXPECT_EQ(File_bytes[8200], 0x04);

    // The offsets below count from the start of the file, so the first copy has to go.
    File_bytes.clear();
    Big_endian = true;
    ASSERT_TRUE(table->write(nullptr));
    EXPECT_EQ(File_bytes[4], 0);
    EXPECT_EQ(File_bytes[5], 1) << "free_head, swapped";
    EXPECT_EQ(File_bytes[8200], 0x01);
    EXPECT_EQ(File_bytes[8203], 0x04);
}

TEST_F(table_write_test, LargestTableWritesItsFullLength)
{
    auto table = std::make_unique<str_data_hash_table_cached<char*, 256000, uint32_t>>();
    ASSERT_TRUE(table->write(nullptr));
    // 4 + 4 + 256000 * 4 * 2 + 256000 * 4 = 3072008 needs no padding, and each pointer in the data
    // takes 4 bytes.
    EXPECT_EQ(File_bytes.size(), 3072008u + 1024000u);
}

TEST_F(table_write_test, NoFileLayerNoWrite)
{
    hash_table_set_file_ops(nullptr);
    auto table = std::make_unique<small_table>();
    EXPECT_FALSE(table->write(nullptr));
}

} // namespace
