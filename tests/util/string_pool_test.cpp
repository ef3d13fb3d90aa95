/*
 * Checks how string_pool and string_hash_table give back memory: to the start or to a saved mark,
 * and to no other point. The table must also forget the entries whose texts lie behind that point.
 * An error_capture in each test shows which refusals are reported, and the checks on used show
 * that a refusal changes nothing.
 */
#include "util/string_pool.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(StringPool, RollsBackOnlyToTheStartOrItsMark)
{
    error_capture errors;
    char block[256];
    string_pool pool(block, sizeof(block), nullptr);
    EXPECT_STREQ(pool.name, "string_pool");
    EXPECT_EQ(pool.alignment, 1u);
    pool_strdup("first", &pool);
    pool.private_mark();
    pool_strdup("second", &pool);
    size_t used = pool.used;

    // "first" takes 6 bytes with its terminator, so the mark is at 6. An offset of 5 is neither 0
    // nor the mark, and used stays at 13.
    EXPECT_FALSE(pool.private_restore_to_mark(5));
    EXPECT_EQ(errors.last(), "Can't restore to arbitrary point in string pool.");
    EXPECT_EQ(errors.reports().back().file, "util/string_pool");
    EXPECT_EQ(pool.used, used);

    EXPECT_TRUE(pool.private_restore_to_mark(RESTORE_TO_SAVED_MARK));
    EXPECT_EQ(pool.used, 6u);
    EXPECT_TRUE(pool.private_restore_to_mark(0));
    EXPECT_EQ(pool.used, 0u);

    pool_strdup("x", &pool);
    // A locked pool refuses to clear, so the 2 bytes of "x" remain.
    pool.locked = true;
    EXPECT_FALSE(pool.private_clear());
    EXPECT_EQ(pool.used, 2u);
}

TEST(StringHashTable, RollBackToTheMarkForgetsOnlyLaterTexts)
{
    error_capture errors;
    string_hash_table table(4096, 16, 8, "names");
    ASSERT_NE(table.add("Body", 1), nullptr);
    ASSERT_NE(table.add("abc", 2), nullptr); // 4 bytes: the next text starts even anyway
    ASSERT_NE(table.add("Wheel", 3), nullptr);
    table.private_mark();
    const char* later = table.add("Spoiler", 4);
    ASSERT_NE(later, nullptr);
    // Packed tightly, the three earlier texts would take 5 + 4 + 6 = 15 bytes and this one would
    // start at an odd offset.
    EXPECT_EQ((later - table.base) % 2, 0) << "texts start at even offsets";
    ASSERT_NE(table.add("x", 5), nullptr);
    // Lookup ignores case.
    EXPECT_EQ(table.find("SPOILER"), 4);
    EXPECT_EQ(table.find("wheel"), 3);
    EXPECT_EQ(table.find("missing"), STRING_HASH_NO_ID);
    EXPECT_EQ(table.add("", 9), nullptr);

    EXPECT_TRUE(table.private_restore_to_mark(RESTORE_TO_SAVED_MARK));
    EXPECT_EQ(table.find("Spoiler"), STRING_HASH_NO_ID);
    EXPECT_EQ(table.find("x"), STRING_HASH_NO_ID);
    EXPECT_EQ(table.find("Body"), 1);
    EXPECT_EQ(table.find("abc"), 2);

    EXPECT_FALSE(table.private_restore_to_mark(3));
    EXPECT_EQ(errors.last(), "Can't restore to arbitrary point in string hash table.");
    EXPECT_EQ(table.find("Body"), 1);

    EXPECT_TRUE(table.private_restore_to_mark(0));
    EXPECT_EQ(table.find("Body"), STRING_HASH_NO_ID);
    EXPECT_EQ(table.used, 0u);
}

TEST(StringHashTable, FullBucketAndFullPoolRefuse)
{
    error_capture errors;
    string_hash_table table(16, 1, 2, "tiny");
    EXPECT_NE(table.add("aa", 1), nullptr);
    EXPECT_NE(table.add("bb", 2), nullptr);
    // The 16 bytes have room for a third short text; it is the bucket that is full, and that
    // refusal is not reported.
    EXPECT_EQ(table.add("cc", 3), nullptr) << "one bucket of two entries";
    EXPECT_EQ(errors.count(), 0u);
    table.private_clear();
    EXPECT_EQ(table.find("aa"), STRING_HASH_NO_ID);
    // Clearing emptied the bucket, so here the pool refuses: 17 characters and a terminator need
    // 18 bytes.
    EXPECT_EQ(table.add("0123456789abcdefg", 1), nullptr);
    EXPECT_EQ(errors.count(), 1u) << "the pool reports its exhaustion";
}

} // namespace
