/*
 * Checks mempool, which hands out memory by moving a cursor, used, through one fixed block, and
 * the list that links all allocators. An allocation skips waste bytes up to the next aligned
 * address and then takes the request; marks, restores, releases and clears move the cursor back.
 * The fixture's block has a known alignment, so offsets and trace texts can be predicted exactly.
 * Refused operations are checked by comparing a snapshot of the pool's fields before and after.
 * The final tests follow allocators joining and leaving the circular list, also from several
 * threads.
 */
#include "memory/mempool.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A pool over a 64-aligned block, so waste figures do not depend on where the block landed.
struct pool_fixture : testing::Test
{
    alignas(64) char block[4096];
    // The last argument is the alignment used when a request passes 0.
    mempool pool{block, sizeof(block), "test", 8};
    error_capture errors;

    // Everything a refused operation must leave alone.
    struct snapshot
    {
        size_t used, mark, high_water;
        char* last_alloc;
        // The defaulted comparison covers each field of the snapshot, so a field added here is
        // compared too, provided state() fills it in the same order.
        bool operator==(const snapshot&) const = default;
    };
    snapshot state() const { return {pool.used, pool.mark, pool.high_water, pool.last_alloc}; }
};

TEST_F(pool_fixture, ZeroByteRequestAnswersTheMarkerAndTakesNothing)
{
    // Tracing is on to show that a request for no bytes prints nothing either.
    pool.private_set_trace(true);
    CaptureStdout();
    void* p = pool.private_alloc(0, 0);
    EXPECT_EQ(GetCapturedStdout(), "");
    // The answer is a fixed non-null marker, not an address in the block. A caller testing for
    // null sees success but must not use it as memory.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p), 255u);
    EXPECT_EQ(pool.used, 0u);
}

TEST_F(pool_fixture, WasteMovesTheBlockToTheNextMultipleAndIsTraced)
{
    // An odd cursor forces waste: from 1003 the next multiple of 4 is 1004. The traced SIZE is 9,
    // the 8 requested bytes plus 1 of waste, and used ends at 1004 + 8 = 1012.
    ASSERT_NE(pool.private_alloc(1003, 1), nullptr);
    pool.private_set_trace(true);
    CaptureStdout();
    char* p = static_cast<char*>(pool.private_alloc(8, 4, "here.cpp", 12));
    std::string trace = GetCapturedStdout();
    EXPECT_EQ(p, block + 1004);
    EXPECT_EQ(pool.used, 1012u);
    char expected[512];
    std::snprintf(
        expected, sizeof(expected),
        "ALLOC: pool: \"test\", ADDR: 0x%zx, SIZE: 9, ALIGN: 4,WASTE: 1, SPACE_FREE: %zu, SPACE_MAX: "
        "4096, FILE: here.cpp, LINE: 12\n",
        reinterpret_cast<uintptr_t>(block + 1004), sizeof(block) - 1012);
    EXPECT_EQ(trace, expected);
}

TEST_F(pool_fixture, AlignmentZeroIsTheDefaultAndAnyAlignmentIsHonoured)
{
    // Alignments need not be powers of two. For 3 and 5 the result depends on the block's absolute
    // address, not only on the offset, so the checks below work from addresses. In the first case
    // alignment 0 means 8: the cursor goes from 1 to 8, and 5 bytes bring used to 13.
    struct
    {
        size_t used_before;
        size_t alignment;
        size_t effective;
    } cases[] = {{1, 0, 8}, {1, 3, 3}, {7, 3, 3}, {2, 5, 5}, {9, 1, 1}, {17, 16, 16}, {16, 16, 16}};
    for (const auto& c : cases)
    {
        pool.private_clear();
        // Alignment 1 never adds waste, so this puts the cursor at exactly used_before.
        ASSERT_NE(pool.private_alloc(c.used_before, 1), nullptr);
        uintptr_t cursor = reinterpret_cast<uintptr_t>(block) + c.used_before;
        auto p = reinterpret_cast<uintptr_t>(pool.private_alloc(5, c.alignment));
        EXPECT_EQ(p % c.effective, 0u) << "alignment " << c.alignment;
        EXPECT_GE(p, cursor);
        EXPECT_LT(p - cursor, c.effective) << "the nearest multiple, not a later one";
        EXPECT_EQ(pool.used, p - reinterpret_cast<uintptr_t>(block) + 5);
    }
}

TEST_F(pool_fixture, ExactFreeSpaceFitsAndOneByteMoreIsRefusedWithoutDamage)
{
    ASSERT_NE(pool.private_alloc(96, 1), nullptr);
    snapshot before = state();
    // 96 + 4001 is 4097, one byte beyond the block.
    EXPECT_EQ(pool.private_alloc(4001, 1), nullptr);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(errors.last(),
              "Failed aligned alloc of 4001 bytes in test pool (max pool size is 0.00MB (4096) - "
              "space left is 4000)\n");
    EXPECT_EQ(errors.reports().back().file, "memory/y_mempool_base");

    // Waste counts against the space: 4000 bytes at alignment 64 do not fit after 96.
    EXPECT_EQ(pool.private_alloc(4000, 64), nullptr);
    EXPECT_EQ(state(), before);

    EXPECT_NE(pool.private_alloc(4000, 1), nullptr);
    EXPECT_EQ(pool.private_get_space_free(), 0u);
    EXPECT_EQ(errors.count(), 2u);
}

TEST_F(pool_fixture, CanAllocAnswersWithoutReporting)
{
    EXPECT_TRUE(pool.private_can_alloc(4096, 1));
    EXPECT_FALSE(pool.private_can_alloc(4097, 1));
    ASSERT_NE(pool.private_alloc(4095, 1), nullptr);
    // With 4095 bytes taken, one byte remains but lies at an odd address. Alignment 2 would waste
    // it and leave nothing for the request.
    EXPECT_FALSE(pool.private_can_alloc(1, 2));
    EXPECT_FALSE(pool.private_can_alloc(2, 1));
    pool.locked = true;
    // A locked pool turns down even a request for no bytes.
    EXPECT_FALSE(pool.private_can_alloc(0, 1));
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(pool_fixture, MarkRestoreAndReleaseMoveTheCursorBack)
{
    ASSERT_NE(pool.private_alloc(10, 1), nullptr);
    size_t mark = pool.private_mark();
    EXPECT_EQ(mark, 10u);
    ASSERT_NE(pool.private_alloc(20, 1), nullptr);
    ASSERT_NE(pool.private_alloc(30, 1), nullptr);
    // The special value selects the mark saved by private_mark, here 10; other arguments are taken
    // as offsets into the block. The peak of 10 + 20 + 30 = 60 stays.
    EXPECT_TRUE(pool.private_restore_to_mark(RESTORE_TO_SAVED_MARK));
    EXPECT_EQ(pool.used, 10u);
    EXPECT_EQ(pool.high_water, 60u);

    ASSERT_NE(pool.private_alloc(20, 1), nullptr);
    EXPECT_TRUE(pool.private_release_bytes(5));
    EXPECT_EQ(pool.used, 25u);
    EXPECT_EQ(pool.mark, 10u) << "release keeps the mark";

    EXPECT_TRUE(pool.private_restore_to_mark(3));
    EXPECT_EQ(pool.mark, 3u) << "a restore moves the mark";
    EXPECT_TRUE(pool.private_clear());
    EXPECT_EQ(pool.used, 0u);
    EXPECT_EQ(pool.high_water, 60u) << "high water survives a clear";
}

TEST_F(pool_fixture, RollBacksPastTheBlockOrTheCursorAreRefusedWithoutDamage)
{
    ASSERT_NE(pool.private_alloc(100, 1), nullptr);
    pool.private_mark();
    snapshot before = state();
    // Only 100 bytes are in use, so releasing 101 would take the cursor below the start of the
    // block. The restore to 4097 fails for the opposite reason: it points past the block's 4096
    // bytes.
    EXPECT_FALSE(pool.private_release_bytes(101));
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(pool.private_restore_to_mark(4097));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(errors.count(), 2u);
    // Releasing exactly what is used is allowed, even though it takes the cursor below the mark at
    // 100.
    EXPECT_TRUE(pool.private_release_bytes(100));
    EXPECT_EQ(pool.used, 0u);
}

TEST_F(pool_fixture, TracedClearPrintsRestoreThenClear)
{
    ASSERT_NE(pool.private_alloc(100, 1), nullptr);
    pool.private_set_trace(true);
    CaptureStdout();
    pool.private_clear("f.cpp", 7);
    char expected[512];
    // A clear traces a restore first and then itself, both with the caller's file and line. Both
    // lines already show the whole block free, so they are printed after the cursor has moved.
    std::snprintf(
        expected, sizeof(expected),
        "RESTORE: pool: \"test\", ADDR: 0x%zx, SPACE_FREE: 4096, SPACE_MAX: 4096, FILE: f.cpp, LINE: 7\n"
        "CLEAR: pool: \"test\", SPACE_FREE: 4096, SPACE_MAX: 4096, FILE: f.cpp, LINE: 7\n",
        reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(GetCapturedStdout(), expected);
}

TEST_F(pool_fixture, ExtendResizesOnlyTheLastBlockInPlace)
{
    char* first = static_cast<char*>(pool.private_alloc(8, 8));
    char* last = static_cast<char*>(pool.private_alloc(8, 8));
    EXPECT_EQ(pool.private_extend(first, 16, 8), nullptr);
    // The second block starts at offset 8, so growing it to 100 bytes sets used to 108, and
    // shrinking it to 4 sets it to 12. The largest size that fits is 4096 - 8 = 4088.
    EXPECT_EQ(pool.private_extend(last, 100, 8), last);
    EXPECT_EQ(pool.used, 108u);
    EXPECT_EQ(pool.private_extend(last, 4, 8), last) << "shrinking gives the tail back";
    EXPECT_EQ(pool.used, 12u);
    EXPECT_EQ(pool.private_extend(last, 4096 - 8 + 1, 8), nullptr);
    EXPECT_EQ(pool.private_extend(last, 4096 - 8, 8), last);
    EXPECT_EQ(pool.private_get_space_free(), 0u);
    EXPECT_EQ(pool.private_extend(last, 8, 16), nullptr) << "block at offset 8 is not 16-aligned";
    // A refused extend answers null without a report, so a caller can try it and fall back
    // quietly. A locked pool is the exception, as a later test shows.
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(pool_fixture, TracedExtendPrintsTheOldAndNewSizes)
{
    char* p = static_cast<char*>(pool.private_alloc(10, 1));
    pool.private_set_trace(true);
    CaptureStdout();
    pool.private_extend(p, 11, 1, nullptr, 0);
    char expected[512];
    // SPACE_FREE is 4086, which is 4096 less the old size of 10: the line shows the space before
    // the extra byte is taken. A null file name prints as empty text.
    std::snprintf(
        expected, sizeof(expected),
        "REALLOC: pool: \"test\", OLDADDR: 0x%zx, OLDSIZE: 10, NEWADDR: 0x%zx, NEWSIZE: 11, ALIGN: 1, "
        "WASTE: 0, SPACE_FREE: 4086, SPACE_MAX: 4096, FILE: , LINE: 0\n",
        reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(GetCapturedStdout(), expected);
}

TEST_F(pool_fixture, SingleAllocPoolGrantsOneAllocationBetweenClears)
{
    // Sets the same pool up again over the same block, now with the flag that allows one
    // allocation until the next clear.
    pool.init(block, sizeof(block), "single", 4, SINGLE_ALLOC);
    EXPECT_NE(pool.private_alloc(10, 0), nullptr);
    EXPECT_FALSE(pool.private_can_alloc(1, 0));
    EXPECT_EQ(pool.private_alloc(10, 0), nullptr);
    EXPECT_EQ(errors.last(), "Cannot alloc twice from SINGLE_ALLOC mempool");
    EXPECT_EQ(pool.used, 10u);
    pool.private_clear();
    EXPECT_NE(pool.private_alloc(10, 0), nullptr);
}

TEST_F(pool_fixture, LockedPoolRefusesEveryChange)
{
    ASSERT_NE(pool.private_alloc(10, 1), nullptr);
    pool.locked = true;
    snapshot before = state();
    EXPECT_EQ(pool.private_alloc(1, 1), nullptr);
    EXPECT_EQ(pool.private_extend(pool.last_alloc, 12, 1), nullptr);
    EXPECT_FALSE(pool.private_clear());
    EXPECT_FALSE(pool.private_release_bytes(1));
    EXPECT_EQ(state(), before);
    // One report for each of the four refused calls. They come from the allocator base, not from
    // the pool's own file, because the lock check sits there.
    ASSERT_EQ(errors.count(), 4u);
    EXPECT_EQ(errors.last(), "Cannot perform operation on a locked allocator test");
    EXPECT_EQ(errors.reports().back().file, "memory/y_allocator");
}

TEST_F(pool_fixture, PadToPageAndAllocAll)
{
    ASSERT_NE(pool.private_alloc(5, 1), nullptr);
    // The cursor moves from 5 to the next multiple of 64. On a multiple already, it stays put
    // instead of skipping a whole page.
    EXPECT_TRUE(pool.private_pad_to_page(64));
    EXPECT_EQ(pool.used, 64u);
    EXPECT_TRUE(pool.private_pad_to_page(64)) << "already on a page boundary";
    EXPECT_EQ(pool.used, 64u);
    char* rest = static_cast<char*>(pool.private_alloc_all(16));
    EXPECT_EQ(rest, block + 64);
    EXPECT_EQ(pool.private_get_space_free(), 0u);
    // With no space left, taking the rest amounts to a request for no bytes and gets the same
    // marker, not null.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.private_alloc_all(16)), 255u) << "nothing left";
}

TEST_F(pool_fixture, NamesAreCutTo31Characters)
{
    const char* forty = "0123456789012345678901234567890123456789";
    // The cut is checked on both ways of naming a pool, init here and the constructor below.
    pool.init(block, sizeof(block), forty, 1, 0);
    EXPECT_EQ(std::string(pool.name), std::string(forty, 31));
    mempool built(forty);
    EXPECT_EQ(std::strlen(built.name), 31u);
    EXPECT_STREQ(mempool().name, "Untitled Pool");
}

TEST_F(pool_fixture, UnsupportedOperationsReportAndAnswerNothing)
{
    int x = 0;
    EXPECT_EQ(pool.private_get_size(&x), 0u);
    EXPECT_EQ(pool.private_realloc(&x, 4, 0), nullptr);
    pool.private_free(&x);
    pool.private_disable_thread_locking();
    EXPECT_EQ(pool.private_get_gpu_pool(), nullptr);
    EXPECT_FALSE(pool.private_can_alloc_split(1, 2, 3, 4));
    pool.private_attach_gpu_pool(nullptr);
    // Kept in the order of the calls above, since reports are matched by index. Only the realloc
    // and free messages include the pool's name.
    std::vector<std::string> expected = {
        "private_get_size() is not supported by this mempool\n",
        "private_realloc() not supported for mempool test\n",
        "private_free() not supported for mempool test\n",
        "private_disable_thread_locking() is not supported by this mempool\n",
        "private_get_gpu_pool is not supported by this mempool",
        "private_can_alloc_split is not supported by this mempool",
        "private_attach_gpu_pool is not supported by this mempool",
    };
    ASSERT_EQ(errors.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(errors.reports()[i].message, expected[i]);
        EXPECT_EQ(errors.reports()[i].file, "memory/y_mempool_base");
    }
}

TEST_F(pool_fixture, SubPoolFromAParentAndAParentThatRefuses)
{
    mempool child;
    child.init_from_allocator(&pool, 1000, "child", 4, 0);
    EXPECT_EQ(child.base, block);
    EXPECT_EQ(child.size, 1000u);
    EXPECT_EQ(pool.used, 1000u);

    mempool orphan;
    // After the child's 1000 bytes the parent has 3096 left, too few for 5000. The pool being set
    // up adds no report of its own and ends with no block and size 0, so its later allocations
    // fail.
    orphan.init_from_allocator(&pool, 5000, "orphan", 4, 0);
    EXPECT_EQ(errors.count(), 1u) << "the parent reports its refusal";
    EXPECT_EQ(orphan.base, nullptr);
    EXPECT_EQ(orphan.size, 0u);
    EXPECT_EQ(orphan.private_alloc(1, 1), nullptr);
}

TEST_F(pool_fixture, StrdupAndAllocatorNew)
{
    char* copy = pool_strdup("wheel", &pool);
    EXPECT_STREQ(copy, "wheel");
    // Five letters and the terminator, copied without alignment padding. The next allocation then
    // moves from 6 up to offset 8.
    EXPECT_EQ(pool.used, 6u);
    EXPECT_EQ(allocator_new(10, &pool), block + 8) << "default alignment 8";

    pool.private_alloc_all(1);
    EXPECT_EQ(pool_strdup("x", &pool), nullptr);
    EXPECT_EQ(errors.count(), 1u);
}

TEST(AllocatorList, AllocatorsJoinAtTheTailAndLeaveCleanly)
{
    // Other allocators may already be in the list, so the test counts from the current length and
    // handles both an empty and a filled list.
    size_t before = allocator_list_count();
    y_allocator* head = allocator_list_head();
    {
        mempool a("a");
        {
            mempool b("b");
            mempool c("c");
            EXPECT_EQ(allocator_list_count(), before + 3);
            if (head == nullptr)
            {
                EXPECT_EQ(allocator_list_head(), &a);
            }
            EXPECT_EQ(a.next, &b);
            EXPECT_EQ(b.next, &c);
            EXPECT_EQ(c.prev, &b);
            // The list is a circle: the tail's next is the head, which is the first pool made here
            // only if the list was empty before.
            EXPECT_EQ(c.next, head != nullptr ? head : &a);
        }
        EXPECT_EQ(allocator_list_count(), before + 1);
        EXPECT_EQ(a.next, head != nullptr ? head : &a);
    }
    EXPECT_EQ(allocator_list_count(), before);
    EXPECT_EQ(allocator_list_head(), head);
}

// Pools made and destroyed on several threads at once: neighbours rewrite each other's links, and
// the circle must come out whole (under ThreadSanitizer, every link is also read under the lock).
TEST(AllocatorList, PoolsComingAndGoingOnSeveralThreadsLeaveTheCircleWhole)
{
    size_t before = allocator_list_count();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 500; ++i)
                {
                    mempool a("a");
                    mempool b("b");
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(allocator_list_count(), before);
    size_t walked = 0;
    y_allocator* head = allocator_list_head();
    // Walks once around and ends on returning to the head. The bound on walked ends the loop even
    // if a damaged link never leads back there.
    for (y_allocator* a = head; a != nullptr && walked <= before; a = a->next == head ? nullptr : a->next)
    {
        // Checks each link in both directions; a count alone would miss a wrong prev pointer.
        EXPECT_EQ(a->next->prev, a);
        ++walked;
    }
    EXPECT_EQ(walked, before);
}

} // namespace
