// Linear pools: one caller-supplied block carved by a cursor that only moves forward, given
// back wholesale by restoring to a mark or clearing. No header per block, no search, no lock:
// one thread at a time.
//
// | operation                     | answers                                                       |
// |-------------------------------|---------------------------------------------------------------|
// | private_alloc(0, ...)         | ZERO_SIZE_ALLOC (255); the pool is unchanged, nothing traced   |
// | private_alloc(n, a)           | the cursor moved to the next multiple of a (0: the default     |
// |                               | alignment; any a >= 1, not only powers of two), then by n      |
// | private_alloc, no room        | null after the "Failed aligned alloc" report; pool unchanged   |
// | private_alloc, SINGLE_ALLOC   | null after its report when something is already allocated      |
// | private_can_alloc             | false when locked, unowned, SINGLE_ALLOC used, or no room;     |
// |                               | never reports                                                  |
// | private_extend(last, n, a)    | last, resized in place to n (smaller gives the tail back);     |
// |                               | null for any other block, a misaligned one, or no room         |
// | private_mark()                | the cursor offset, saved as the mark (marks do not nest)       |
// | private_restore_to_mark(off)  | cursor and mark set to off (all-ones: the saved mark); an off  |
// |                               | beyond the block is refused with a report, nothing changes     |
// | private_release_bytes(n)      | cursor back by n, mark kept; n beyond the cursor is refused    |
// |                               | with a report, nothing changes                                 |
// | private_clear()               | restore to 0 (traced as RESTORE, then CLEAR); high water kept  |
//
// The pool never owns its block: whoever supplied it releases it.
#pragma once

#include "memory/y_allocator.h"

class y_mempool_base : public y_allocator
{
public:
    // --- y_allocator operations ------------------------------------------------------------
    bool private_acquire() override;
    void* private_get_base() override;
    bool private_contains(const void* address) override;
    bool private_is_mempool() override;
    bool private_can_free() override;
    bool private_can_realloc() override;
    bool private_can_split() override;
    size_t private_get_space_free() override;
    size_t private_get_space_used() override;
    size_t private_get_high_water() override;
    size_t private_get_space_max() override;
    size_t private_get_overhead() override;
    size_t private_get_largest_free() override;
    bool private_can_alloc(size_t size, size_t alignment) override;
    void* private_alloc(size_t size, size_t alignment, const char* file = nullptr, int line = 0) override;
    void* private_extend(void* address, size_t new_size, size_t alignment, const char* file = nullptr,
                         int line = 0) override;
    bool private_clear(const char* file = nullptr, int line = 0) override;
    bool private_release_all(const char* file = nullptr, int line = 0) override;
    void private_set_owner_thread() override;
    size_t private_get_alignment() override;
    void* private_alloc_all(size_t alignment, const char* file = nullptr, int line = 0) override;
    bool private_pad_to_page(size_t page_size, const char* file = nullptr, int line = 0) override;
    bool private_release_bytes(size_t count, const char* file = nullptr, int line = 0) override;
    size_t private_mark() override;
    bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) override;
    // Not supported by pools: each reports and answers 0, null, false or nothing.
    size_t private_get_size(const void* address) override;
    void* private_realloc(void* address, size_t size, size_t alignment, const char* file = nullptr,
                          int line = 0) override;
    void private_free(void* address, const char* file = nullptr, int line = 0) override;
    void private_disable_thread_locking() override;
    void private_attach_gpu_pool(y_allocator* pool) override;
    y_allocator* private_get_gpu_pool() override;
    bool private_can_alloc_split(size_t size_a, size_t size_b, size_t alignment_a,
                                 size_t alignment_b) override;
    bool private_is_valid() override = 0;
    ~y_mempool_base() override = default;

    // --- pool set-up (appended to the slots) -------------------------------------------------
    // Re-targets the pool at a new block and forgets everything about the old one.
    virtual void init(void* block, size_t block_size, const char* pool_name, size_t default_alignment,
                      uint32_t pool_flags);
    // Takes the block from a parent allocator. When the parent refuses (it has reported), the
    // pool is left empty (no block, size 0) rather than pointing at nothing with a size.
    virtual void init_from_allocator(y_allocator* parent, size_t block_size, const char* pool_name,
                                     size_t default_alignment, uint32_t pool_flags);

    // --- fields, in order ------------------------------------------------------------------
    char* last_alloc = nullptr;
    char* base = nullptr;
    size_t size = 0;
    size_t alignment = 1;
    size_t used = 0;
    size_t mark = 0;
    size_t high_water = 0;

protected:
    y_mempool_base();
    explicit y_mempool_base(const char* pool_name);
    y_mempool_base(void* block, size_t block_size, const char* pool_name, size_t default_alignment,
                   uint32_t pool_flags);

    // Bytes from the cursor to the next multiple of the alignment (0: the default).
    size_t waste_for(size_t requested_alignment) const
    {
        size_t a = requested_alignment != 0 ? requested_alignment : alignment;
        size_t cursor = reinterpret_cast<uintptr_t>(base) + used;
        if ((a & (a - 1)) == 0)
        {
            return (0 - cursor) & (a - 1); // the usual case, without a division
        }
        return (a - cursor % a) % a;
    }

    // Moves the cursor over waste + bytes and traces the ALLOC line; the caller has checked room.
    // Inline: this and the check are the whole cost of an allocation.
    void* take(size_t waste, size_t bytes, size_t requested_alignment, const char* file, int line)
    {
        last_alloc = base + used + waste;
        used += waste + bytes;
        if (used > high_water)
        {
            high_water = used;
        }
        if ((flags & TRACE_ALLOCS) != 0) [[unlikely]]
        {
            trace_alloc(last_alloc, waste + bytes, requested_alignment != 0 ? requested_alignment : alignment,
                        waste, file, line);
        }
        return last_alloc;
    }
    // Reports a refused roll-back to an offset past the block (source memory/y_mempool_base).
    bool refuse_restore(size_t offset);
};

// The concrete linear pool: the class of every static pool.
class mempool : public y_mempool_base
{
public:
    mempool() = default;
    explicit mempool(const char* pool_name) : y_mempool_base(pool_name) {}
    mempool(void* block, size_t block_size, const char* pool_name, size_t default_alignment = 1,
            uint32_t pool_flags = 0)
        : y_mempool_base(block, block_size, pool_name, default_alignment, pool_flags)
    {
    }
    ~mempool() override = default;

    bool private_is_valid() override { return true; }
};
