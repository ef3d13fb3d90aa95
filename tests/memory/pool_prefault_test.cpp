/*
 * Checks which memory pages pool_prefault_ahead brings in, by building pools over freshly mapped
 * pages and asking the kernel which pages are resident. Each test places the cursor, prefaults
 * some distance ahead and compares the result page by page. The range is expected to begin at the
 * cursor or the high-water mark, whichever is further, and to end no later than the pool's block.
 */
#include "memory/mempool.h"
#include "memory/pool_prefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace
{

// Fresh anonymous pages, none of them touched yet, and which of them are present.
class fresh_pages
{
public:
    explicit fresh_pages(size_t count)
        : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))), bytes_(count * page_),
          start_(static_cast<char*>(
              mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
    {
    }
    ~fresh_pages() { munmap(start_, bytes_); }
    // A copy would unmap the same range a second time in its destructor.
    fresh_pages(const fresh_pages&) = delete;
    fresh_pages& operator=(const fresh_pages&) = delete;

    char* start() const { return start_; }
    size_t page() const { return page_; }
    std::vector<bool> present() const
    {
        // mincore fills one byte per page, and only the lowest bit says whether the page is
        // resident, hence the mask below.
        std::vector<unsigned char> flags(bytes_ / page_);
        mincore(start_, bytes_, flags.data());
        std::vector<bool> answer;
        for (unsigned char f : flags)
        {
            answer.push_back((f & 1) != 0);
        }
        return answer;
    }

private:
    // Members are initialised in this order, and it matters: the byte count uses the page size,
    // and the mapping uses the byte count.
    size_t page_;
    size_t bytes_;
    char* start_;
};

struct pool_figures
{
    size_t used, free, high_water;
    bool operator==(const pool_figures&) const = default;
};

pool_figures figures_of(mempool& pool)
{
    return {pool.private_get_space_used(), pool.private_get_space_free(), pool.private_get_high_water()};
}

TEST(PoolPrefault, MapsThePagesAheadOfTheCursorAndChangesNothingOfThePool)
{
    fresh_pages pages(8);
    mempool pool(pages.start(), 8 * pages.page(), "fresh", 4);
    ASSERT_NE(pool.private_alloc(100, 0), nullptr);
    pages.start()[0] = 1; // the allocated block's page, as its user would
    pool_figures before = figures_of(pool);

    pool_prefault_ahead(&pool, 3 * pages.page());

    // The cursor stands at byte 100, so three pages ahead ends 100 bytes into the fourth page,
    // which makes it present as well.
    EXPECT_EQ(pages.present(), (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_EQ(figures_of(pool), before);
    // The loop starts behind the allocated block, whose first byte the test set to 1. Anonymous
    // pages start out as zeros, and the prefault must leave them so.
    for (size_t i = 100; i < 8 * pages.page(); ++i)
    {
        ASSERT_EQ(pages.start()[i], 0) << i;
    }
}

TEST(PoolPrefault, StopsAtTheEndOfThePoolsBlock)
{
    fresh_pages pages(8);
    mempool pool(pages.start(), 2 * pages.page(), "small", 4);

    pool_prefault_ahead(&pool, 8 * pages.page());

    // The mapping goes on for six more pages, but they lie outside the pool and must stay
    // untouched.
    EXPECT_EQ(pages.present(), (std::vector<bool>{true, true, false, false, false, false, false, false}));
}

TEST(PoolPrefault, LeavesAloneWhatThePoolHandedOutBefore)
{
    // Bytes below the high-water mark were handed out, so their pages are the user's business:
    // a prefault from a cursor moved back starts at the high-water mark.
    fresh_pages pages(8);
    mempool pool(pages.start(), 8 * pages.page(), "restored", 4);
    ASSERT_NE(pool.private_alloc(4 * pages.page(), 0), nullptr);
    // The clear returns the cursor to 0 but leaves the high-water mark at four pages. Six pages
    // from the cursor end after page 5, so only pages 4 and 5 are brought in.
    pool.private_clear();

    pool_prefault_ahead(&pool, 6 * pages.page());

    EXPECT_EQ(pages.present(), (std::vector<bool>{false, false, false, false, true, true, false, false}));
}

} // namespace
