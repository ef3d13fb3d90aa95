/*
 * Checks a pool that reserves address space up front and commits pages as its cursor moves, by
 * reading the pool's used, committed and mark fields after its calls. Allocating moves the cursor
 * up and commits whole 4096-byte pages behind it; restoring, clearing and shrinking move it down.
 * The fixture records the pool's error reports, so refusals are matched by their text.
 */
#include "memory/virtual_mempool.h"
#include "platform/vmem.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

struct virtual_fixture : testing::Test
{
    error_capture errors;
    // The switch belongs to the platform layer and not to a pool, so it would outlast the test
    // that set it. Passing -1 lets commits succeed again.
    void TearDown() override { platform::vmem_fail_commits_after(-1); }
};

TEST_F(virtual_fixture, LimitIsTheRequestedSizeNotTheReservation)
{
    virtual_mempool pool(nullptr, "v", 10000, 0, 1, false);
    EXPECT_EQ(pool.size, 10000u);
    EXPECT_EQ(pool.flags, 16u);
    // One byte over the limit fails: the page rounding to 12288 seen below gives the pool no extra
    // room. The refusal comes before any commit, so committed is still 0.
    EXPECT_EQ(pool.private_alloc(10001, 1), nullptr);
    EXPECT_EQ(errors.last(),
              "Failed aligned alloc of 10001 bytes in v pool (max pool size is 10000 space left is "
              "10000)\n");
    EXPECT_EQ(errors.reports().back().file, "memory/virtual_mempool");
    EXPECT_EQ(pool.committed, 0u);
    auto* all = static_cast<char*>(pool.private_alloc(10000, 1));
    ASSERT_NE(all, nullptr);
    std::memset(all, 1, 10000);
    EXPECT_EQ(pool.committed, 12288u);
}

TEST_F(virtual_fixture, CommitFollowsTheCursorInWholeSteps)
{
    virtual_mempool pool(nullptr, "v", 1 << 20, 65536, 1, false);
    struct
    {
        size_t bytes;
        size_t committed_after;
    } steps[] = {{1, 4096}, {4096, 8192}, {4095, 8192}, {1, 12288}, {0, 12288}};
    // The cursor runs 1, 4097, 8192, 8193, 8193, and committed is that rounded up to 4096. Ending
    // exactly on the boundary at 8192 takes no further page.
    for (const auto& step : steps)
    {
        auto* p = static_cast<char*>(pool.private_alloc(step.bytes, 1));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, step.bytes); // committed memory is writable
        EXPECT_EQ(pool.committed, step.committed_after) << "after " << step.bytes << " bytes";
    }
    EXPECT_TRUE(pool.private_restore_to_mark(5000));
    EXPECT_EQ(pool.committed, 8192u) << "whole pages past the cursor go back";
    EXPECT_TRUE(pool.private_restore_to_mark(0));
    EXPECT_EQ(pool.committed, 0u);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(virtual_fixture, ZeroTailHandsOutOnlyZeroBytes)
{
    virtual_mempool pool(nullptr, "z", 1 << 16, 0, 1, true);
    auto* p = static_cast<unsigned char*>(pool.private_alloc(6000, 1));
    std::memset(p, 0xFF, 6000);
    // Bytes 100 to 5999 are still dirty from the fill. Those up to 4095 share a page with live
    // data, so that page can't be given back and the pool has to clear them itself.
    EXPECT_TRUE(pool.private_restore_to_mark(100));
    auto* q = static_cast<unsigned char*>(pool.private_alloc(9000, 1));
    for (size_t i = 0; i < 9000; ++i)
    {
        ASSERT_EQ(q[i], 0) << "byte " << i;
    }
    std::memset(q, 0xFF, 9000);
    pool.private_clear();
    EXPECT_EQ(pool.committed, 0u);
    auto* r = static_cast<unsigned char*>(pool.private_alloc(9100, 1));
    for (size_t i = 0; i < 9100; ++i)
    {
        ASSERT_EQ(r[i], 0) << "byte " << i;
    }
}

TEST_F(virtual_fixture, RestoreKeepsTheMarkAndZeroBytesTakeOnlyTheWaste)
{
    virtual_mempool pool(nullptr, "m", 1 << 16, 0, 16, false);
    pool.private_alloc(10, 1);
    EXPECT_EQ(pool.private_mark(), 10u);
    pool.private_alloc(100, 1);
    EXPECT_TRUE(pool.private_restore_to_mark(RESTORE_TO_SAVED_MARK));
    EXPECT_EQ(pool.used, 10u);
    EXPECT_EQ(pool.mark, 10u);
    pool.private_alloc(50, 1);
    EXPECT_TRUE(pool.private_restore_to_mark(RESTORE_TO_SAVED_MARK));
    EXPECT_EQ(pool.used, 10u) << "the same place twice";

    // Alignment 0 falls back to the pool's default of 16, so the cursor goes from 10 to 16 and the
    // request costs 6 bytes of padding.
    char* zero = static_cast<char*>(pool.private_alloc(0, 0));
    EXPECT_EQ(zero, pool.base + 16) << "the aligned cursor";
    EXPECT_EQ(pool.used, 16u);
}

TEST_F(virtual_fixture, ExtendGrowsAndShrinksTheLastBlock)
{
    virtual_mempool pool(nullptr, "e", 10000, 0, 1, false);
    char* first = static_cast<char*>(pool.private_alloc(10, 1));
    char* last = static_cast<char*>(pool.private_alloc(10, 1));
    // Only the block that ends at the cursor can change size in place. The refusal for an earlier
    // one is silent, as the error count of 0 shows.
    EXPECT_EQ(pool.private_extend(first, 20, 1), nullptr);
    EXPECT_EQ(pool.private_extend(last, 5000, 1), last);
    EXPECT_EQ(pool.committed, 8192u);
    std::memset(last, 1, 5000);
    EXPECT_EQ(pool.private_extend(last, 5, 1), last);
    EXPECT_EQ(pool.used, 15u);
    EXPECT_EQ(errors.count(), 0u);
    // The block starts at offset 10, so 9991 bytes would end at 10001, one past the limit.
    EXPECT_EQ(pool.private_extend(last, 9991, 1), nullptr);
    EXPECT_EQ(errors.last(),
              "Failed realloc of 9991 bytes in e pool (old size is 5, max pool size is 10000, space "
              "left is 9985)\n");
}

TEST_F(virtual_fixture, RefusedCommitReportsAndLeavesTheCursor)
{
    virtual_mempool pool(nullptr, "oom", 1 << 20, 0, 1, false);
    ASSERT_NE(pool.private_alloc(100, 1), nullptr);
    // No further commit succeeds from here. The 3000 bytes end at 3100 and need none; the 5000
    // would end at 8100, past the committed 4096.
    platform::vmem_fail_commits_after(0);
    EXPECT_NE(pool.private_alloc(3000, 1), nullptr) << "inside the committed page";
    EXPECT_EQ(pool.private_alloc(5000, 1), nullptr);
    EXPECT_EQ(pool.used, 3100u);
    EXPECT_EQ(pool.committed, 4096u);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errors.last().rfind("Mempool oom is out of memory allocating 5000 bytes, ", 0), 0u)
        << errors.last();
    EXPECT_NE(errors.last().find(" total!\nmemory_status: avail_physical = "), std::string::npos);
}

TEST_F(virtual_fixture, ReleaseAllEmptiesThePoolAndInitReplacesTheReservation)
{
    virtual_mempool pool;
    EXPECT_STREQ(pool.name, "Untitled Pool");
    pool.init_virtual(nullptr, nullptr, 5000, 0, 8, false);
    EXPECT_STREQ(pool.name, "Untitled Virtual");
    pool.private_alloc(4000, 0);
    pool.init_virtual(nullptr, "again", 9000, 0, 8, false);
    EXPECT_EQ(pool.used, 0u);
    EXPECT_EQ(pool.committed, 0u);
    EXPECT_TRUE(pool.private_release_all());
    EXPECT_EQ(pool.base, nullptr);
    EXPECT_EQ(pool.private_alloc(1, 1), nullptr) << "nothing to carve";
    EXPECT_FALSE(pool.private_restore_to_mark(100));
}

TEST(VirtualMempoolDeathTest, ReservationTheSystemRefusesIsFatal)
{
    // EXPECT_EXIT matches the child's stderr alone, so the child first points its stdout there and
    // the message is found on either stream.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            virtual_mempool pool(nullptr, "huge", ~static_cast<size_t>(0) / 2, 0, 1, false);
        },
        testing::ExitedWithCode(3),
        "Assertion Failed! \\(!\"virtual_mempool::init_virtual failed, prepare to crash...\"\\)\nFile: "
        "memory/virtual_mempool - Line:");
}

} // namespace
