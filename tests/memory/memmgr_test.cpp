/*
 * Exercises two managers, dynamic_mempool and system_memmgr, through their private_ calls and
 * compares the counters they keep with the block sizes they report. Nearly every check ties the
 * same things together: a block's address, private_get_size, and the used and high_water fields.
 * Failures are observed through error_capture, which collects the reports made while it exists, so
 * tests compare both the number and the text of the messages. The last group makes the platform
 * heap refuse requests and checks that refusals leave blocks and counters as they were.
 */
#include "memory/y_memmgr.h"
#include "platform/heap.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Reads the four bytes directly in front of a user block. The value is the gap between the start
// of the heap block and the header itself, so the heap block begins at user - 4 - header. The
// memcpy reads it without relying on pointer casts to another type.
int32_t header_of(const void* user)
{
    int32_t header;
    std::memcpy(&header, static_cast<const char*>(user) - 4, sizeof(header));
    return header;
}

struct dynamic_fixture : testing::Test
{
    // Declared before the manager, so it is built first and destroyed last, and still exists while
    // the manager's destructor runs.
    error_capture errors;
    dynamic_mempool manager{"dyn"};
};

TEST_F(dynamic_fixture, SmallBlockHasHeaderZeroAndItsHeapBlockIsRoundedUp)
{
    void* p = manager.private_alloc(10, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    EXPECT_EQ(header_of(p), 0);
    // 10 bytes plus the 4-byte header make 14, which rounds up to 16. The check is a lower bound
    // because the heap may hand out a larger block than was asked for.
    EXPECT_GE(manager.private_get_size(p), 16u) << "10 + 4 rounded up to 8";
    EXPECT_EQ(manager.used, manager.private_get_size(p));
    EXPECT_EQ(manager.high_water, manager.used);
}

TEST_F(dynamic_fixture, HeaderHoldsTheDistanceFromTheHeapBlockForEveryAlignment)
{
    // Covers the default (0), a value below the minimum (1), powers of two, and 12, which is a
    // multiple of 4 but no power of two.
    for (size_t a : {0u, 1u, 4u, 8u, 16u, 64u, 256u, 12u})
    {
        // Alignments below 4 are raised to 4, which also keeps the header in front of the block
        // aligned.
        size_t effective = a < 4 ? 4 : a;
        auto* p = static_cast<char*>(manager.private_alloc(33, a));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % effective, 0u) << "alignment " << a;
        int32_t header = header_of(p);
        EXPECT_GE(header, 0);
        // The user block is the first multiple of the alignment at or after heap block + 4, so the
        // gap before the header is less than one alignment step. At alignment 4 the block sits 4
        // bytes in and the gap is 0.
        EXPECT_LT(static_cast<size_t>(header), effective);
        // The heap's blocks are 16-aligned, so the header sits where the block start says.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p - 4 - header) % 16, 0u);
        // private_get_size measures the whole heap block, so the gap, the header and the 33 user
        // bytes all have to fit in it. The memset that follows writes the full request.
        EXPECT_GE(manager.private_get_size(p), static_cast<size_t>(header) + 4 + 33) << "block fits";
        std::memset(p, 0xAB, 33);
    }
    // 16-aligned heap blocks: alignment 8 puts the header at 4 and the block 8 bytes in.
    EXPECT_EQ(header_of(manager.private_alloc(8, 8)), 4);
}

TEST_F(dynamic_fixture, DoubleFreeIsReportedAndCountedOnce)
{
    void* keep = manager.private_alloc(100, 0);
    void* p = manager.private_alloc(10, 0);
    size_t before = manager.used;
    // The size has to be read while the block is live; after the free the manager answers 0 for
    // it, as checked further down.
    size_t size = manager.private_get_size(p);
    manager.private_free(p);
    EXPECT_EQ(manager.used, before - size);
    EXPECT_EQ(errors.count(), 0u);
    // The second free must neither subtract the size again nor pass silently: used stays where the
    // first free left it and exactly one report is added. The message carries the user address,
    // not the address of the heap block.
    manager.private_free(p);
    EXPECT_EQ(manager.used, before - size);
    ASSERT_EQ(errors.count(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "dyn: Corrupted header for allocation at %zx, already freed?",
                  reinterpret_cast<uintptr_t>(p));
    EXPECT_EQ(errors.last(), expected);
    EXPECT_EQ(errors.reports()[0].file, "memory/dynamic_mempool");
    EXPECT_EQ(manager.private_get_size(p), 0u);
    EXPECT_FALSE(manager.private_contains(p));
    EXPECT_TRUE(manager.private_contains(keep));
    int local = 0;
    EXPECT_FALSE(manager.private_contains(&local));
    manager.private_free(nullptr);
    EXPECT_EQ(errors.count(), 1u);
}

TEST_F(dynamic_fixture, ReallocKeepsContentsAndCounters)
{
    auto* p = static_cast<char*>(manager.private_realloc(nullptr, 10, 0));
    ASSERT_NE(p, nullptr) << "null block: plain allocation";
    std::memcpy(p, "0123456789", 10);
    EXPECT_EQ(manager.private_realloc(p, 8, 0), p) << "fits: nothing moves";

    // Alignment 16 puts the user block at a different distance from its heap block: 16 bytes in
    // with a gap of 12, where the old one was 4 bytes in with a gap of 0. The ten bytes must
    // therefore land at the new offset. Afterwards used equals the new size alone, so the old
    // block is no longer counted.
    auto* grown = static_cast<char*>(manager.private_realloc(p, 5000, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 16, 0u);
    EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
    EXPECT_EQ(manager.used, manager.private_get_size(grown));
    EXPECT_GE(manager.high_water, manager.used);

    // From a far-in block of a large alignment to a small one: the bytes follow the block.
    auto* wide = static_cast<char*>(manager.private_alloc(8, 256));
    std::memcpy(wide, "abcdefgh", 8);
    auto* narrow = static_cast<char*>(manager.private_realloc(wide, 300, 4));
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::memcmp(narrow, "abcdefgh", 8), 0);

    manager.private_free(grown);
    // Resizing a block that was already freed answers null and reports. The search text has to
    // match the manager's message letter for letter, spelling included.
    EXPECT_EQ(manager.private_realloc(grown, 20, 0), nullptr);
    EXPECT_NE(errors.last().find("previoulsy freed?"), std::string::npos);
}

TEST_F(dynamic_fixture, ClearFreesEverythingAndReleaseAllLeavesNoHeap)
{
    for (int i = 0; i < 10; ++i)
    {
        manager.private_alloc(1000, 0);
    }
    // Taken before the clear, because a clear resets used to 0 but leaves the peak standing.
    size_t high = manager.high_water;
    EXPECT_TRUE(manager.private_clear());
    EXPECT_EQ(manager.used, 0u);
    EXPECT_EQ(manager.high_water, high);
    EXPECT_NE(manager.private_alloc(10, 0), nullptr);

    // Releasing everything drops the heap itself, unlike a clear, which leaves the manager ready
    // for use. Allocations answer null until a clear provides a heap again.
    EXPECT_TRUE(manager.private_release_all());
    EXPECT_EQ(manager.heap, nullptr);
    EXPECT_EQ(manager.private_alloc(10, 0), nullptr) << "no heap until the next clear";
    manager.private_clear();
    EXPECT_NE(manager.private_alloc(10, 0), nullptr);
}

TEST_F(dynamic_fixture, TracedFreeNamesTheManager)
{
    void* p = manager.private_alloc(10, 0);
    size_t size = manager.private_get_size(p);
    // The trace prints the heap block's address. With the default alignment the gap is 0, so that
    // address is just the 4 header bytes in front of the user block.
    auto* block = static_cast<char*>(p) - 4;
    // Switched on after the allocation, so the captured output holds nothing but the FREE line.
    manager.private_set_trace(true);
    testing::internal::CaptureStdout();
    manager.private_free(p, "x.cpp", 3);
    char expected[256];
    std::snprintf(
        expected, sizeof(expected),
        "FREE: manager: \"dyn\", ADDR: 0x%zx, SIZE: %zu, SPACE_FREE: %zu, SPACE_MAX: %zu, FILE: x.cpp, "
        "LINE: 3\n",
        reinterpret_cast<uintptr_t>(block), size, memmgr_total_virtual(), memmgr_total_virtual());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(ManagerFigures, TotalVirtualIsA32BitFigureNeverZero)
{
    size_t total = memmgr_total_virtual();
    EXPECT_GT(total, 0u);
    EXPECT_LE(total, 0xFFFFFFFFu);
    dynamic_mempool manager;
    EXPECT_STREQ(manager.name, "unnamed");
    EXPECT_EQ(manager.private_get_space_free(), total);
    EXPECT_EQ(manager.private_get_space_max(), total);
    // n + 4 rounded up to 8 must fit in the figure.
    size_t limit = total & ~static_cast<size_t>(7);
    EXPECT_TRUE(manager.private_can_alloc(limit - 4, 0));
    EXPECT_FALSE(manager.private_can_alloc(limit - 3, 0));
}

TEST(ManagerBase, UnsupportedOperationsReport)
{
    error_capture errors;
    system_memmgr manager("sys", 0);
    manager.private_get_alignment();
    manager.private_alloc_all(0);
    manager.private_pad_to_page(4096);
    manager.private_release_bytes(1);
    manager.private_mark();
    manager.private_restore_to_mark(0);
    manager.private_attach_gpu_pool(nullptr);
    manager.private_get_gpu_pool();
    manager.private_can_alloc_split(1, 2, 3, 4);
    // Listed in the order of the calls above, since reports are compared by index. The first six
    // messages end in a newline and the last three do not. The count is asserted first, so the
    // loop cannot read past the reports.
    const char* expected[] = {
        "private_get_alignment() not supported for memory manager\n",
        "private_alloc_all() not supported for memory manager\n",
        "private_pad_to_page() not supported for memory manager\n",
        "private_release_bytes() not supported for memory manager\n",
        "private_mark() not supported for memory manager\n",
        "private_restore_to_mark() not supported for memory manager\n",
        "private_attach_gpu_pool is not supported by this memmgr",
        "private_get_gpu_pool is not supported by this memmgr",
        "private_can_alloc_split is not supported by this memmgr",
    };
    ASSERT_EQ(errors.count(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(errors.reports()[i].message, expected[i]);
        EXPECT_EQ(errors.reports()[i].file, "memory/y_memmgr_base");
    }
}

TEST(SystemManager, AlignedBlocksCountedByUsableSize)
{
    error_capture errors;
    system_memmgr manager("sys", 0);
    auto* p = static_cast<char*>(manager.private_alloc(100, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(manager.used, manager.private_get_size(p));
    EXPECT_GE(manager.private_get_size(p), 100u);
    EXPECT_EQ(manager.private_get_space_free(), memmgr_total_virtual() - manager.used);

    // Eight bytes take in the terminator, which the string comparison after the resize depends on.
    std::memcpy(p, "payload", 8);
    auto* q = static_cast<char*>(manager.private_realloc(p, 100000, 64));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_STREQ(q, "payload");
    EXPECT_EQ(manager.used, manager.private_get_size(q));

    int local = 0;
    EXPECT_TRUE(manager.private_contains(&local)) << "every address";
    // The clear answers true although it only reports and releases nothing, so its result cannot
    // be used to tell whether the blocks are gone.
    EXPECT_TRUE(manager.private_clear());
    EXPECT_EQ(errors.last(), "system_memmgr does not support private_clear()\n");
    EXPECT_EQ(manager.used, manager.private_get_size(q)) << "clear frees nothing";
    EXPECT_EQ(manager.private_get_base(), nullptr);
    EXPECT_EQ(errors.last(), "system_memmgr does not support private_get_base()\n");

    manager.private_free(q);
    EXPECT_EQ(manager.used, 0u);
    void* r = manager.private_realloc(nullptr, 16, 0);
    EXPECT_EQ(manager.used, manager.private_get_size(r));
    manager.private_free(r);
}

// Several threads allocating, resizing and freeing on one manager: the counters stay exact.
template <typename Manager>
void hammer(Manager& manager)
{
    // Each thread keeps up to 20 blocks alive, so allocations, resizes and frees of different
    // threads overlap. At the end the sizes of the surviving blocks are summed and compared with
    // used; an update lost between two threads would leave the two figures apart.
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 3000;
    // Sized before the threads start, and each thread writes only the slot of its own index, so
    // the vector needs no lock.
    std::vector<std::vector<void*>> kept(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back(
            [&manager, &kept, t]
            {
                // Seeding with the thread's index gives each thread the same sequence of requests
                // on every run; only the interleaving varies.
                std::mt19937 random(static_cast<unsigned>(t));
                std::vector<void*> live;
                for (int i = 0; i < ROUNDS; ++i)
                {
                    // Between 1 and 500 bytes, at alignment 0 or 16. Every third block is then
                    // tripled at alignment 0, so some blocks change alignment as well as size.
                    size_t bytes = random() % 500 + 1;
                    void* p = manager.private_alloc(bytes, (random() % 2) * 16);
                    if (i % 3 == 0)
                    {
                        p = manager.private_realloc(p, bytes * 3, 0);
                    }
                    live.push_back(p);
                    if (live.size() > 20)
                    {
                        manager.private_free(live.front());
                        live.erase(live.begin());
                    }
                }
                kept[static_cast<size_t>(t)] = live;
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    size_t expected = 0;
    for (const auto& live : kept)
    {
        for (void* p : live)
        {
            expected += manager.private_get_size(p);
        }
    }
    EXPECT_EQ(manager.used, expected);
    EXPECT_GE(manager.high_water, expected);
    for (const auto& live : kept)
    {
        for (void* p : live)
        {
            manager.private_free(p);
        }
    }
    EXPECT_EQ(manager.used, 0u);
}

TEST(ManagerThreads, ConcurrentUseKeepsUsedExact)
{
    error_capture errors;
    dynamic_mempool dynamic("threads");
    hammer(dynamic);
    system_memmgr system("threads", 0);
    hammer(system);
    EXPECT_EQ(errors.count(), 0u);
}

} // namespace

namespace
{

struct refusing_heap : testing::Test
{
    error_capture errors;
    // The refusal setting lives in the platform heap, not in the fixture, so it is undone here
    // even when a fatal assertion ends a test early. Otherwise later tests would be refused memory
    // too.
    void TearDown() override { platform::heap_fail_after(-1); }
};

TEST_F(refusing_heap, RefusedAllocationAnswersNullWithoutReport)
{
    dynamic_mempool dynamic("dyn");
    system_memmgr system("sys", 0);
    // Zero makes the heap refuse from the very next request, so both managers are built before it;
    // -1 ends the refusals.
    platform::heap_fail_after(0);
    EXPECT_EQ(dynamic.private_alloc(10, 0), nullptr);
    EXPECT_EQ(system.private_alloc(10, 0), nullptr);
    EXPECT_EQ(dynamic.used, 0u);
    EXPECT_EQ(system.used, 0u);
    EXPECT_EQ(errors.count(), 0u);
}

TEST_F(refusing_heap, RefusedGrowthKeepsTheOldBlockIntact)
{
    dynamic_mempool dynamic("dyn");
    auto* p = static_cast<char*>(dynamic.private_alloc(16, 8));
    // The text is exactly 16 characters, so no terminator is copied and the later checks use
    // memcmp instead of a string comparison.
    std::memcpy(p, "sixteen bytes...", 16);
    size_t used = dynamic.used;
    system_memmgr system("sys", 0);
    auto* q = static_cast<char*>(system.private_alloc(16, 0));
    std::memcpy(q, "sixteen bytes...", 16);

    platform::heap_fail_after(0);
    EXPECT_EQ(dynamic.private_realloc(p, 100000, 8), nullptr);
    EXPECT_EQ(system.private_realloc(q, 100000, 0), nullptr);
    platform::heap_fail_after(-1);

    EXPECT_EQ(std::memcmp(p, "sixteen bytes...", 16), 0);
    // A gap of 4 is what alignment 8 gives on a 16-aligned heap block. The frees below need this
    // value intact, because it leads from the user block back to the heap block.
    EXPECT_EQ(header_of(p), 4) << "the header is back";
    EXPECT_EQ(dynamic.used, used);
    EXPECT_EQ(std::memcmp(q, "sixteen bytes...", 16), 0);
    dynamic.private_free(p);
    system.private_free(q);
    EXPECT_EQ(errors.count(), 0u) << "both blocks are still live and free cleanly";
    EXPECT_EQ(dynamic.used, 0u);
    EXPECT_EQ(system.used, 0u);
}

} // namespace
