/*
 * Hands out memory linearly from one reserved address range, with system memory put behind it only
 * as far as the cursor has needed. Allocating, extending and restoring first pass check_changeable
 * and a bounds test, then call commit_to, and move the cursor only once that succeeds, so a
 * refused commit leaves the pool as it was. The cursor used stays at or below committed between
 * calls. init_virtual must run before anything can be allocated, and private_release_all returns
 * the pool to that empty state.
 */
#include "memory/virtual_mempool.h"

#include "base/y_assert.h"
#include "base/y_error.h"
#include "platform/memory_status.h"
#include "platform/vmem.h"

#include <cstring>

namespace
{

constexpr const char* SOURCE = "memory/virtual_mempool";
constexpr size_t DEFAULT_PAGE = 4096;
constexpr double BYTES_PER_MB = 1048576.0;

// Divides instead of masking, so step need not be a power of two, but it must not be 0 and value +
// step - 1 must not wrap. With step 4096, 5000 gives 8192, while 8192 and 0 stay as they are.
size_t round_up(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

virtual_mempool::virtual_mempool(void* page_source, const char* pool_name, size_t pool_size, size_t page_size,
                                 size_t default_alignment, bool clear_tail)
    : y_mempool_base(pool_name)
{
    init_virtual(page_source, pool_name, pool_size, page_size, default_alignment, clear_tail);
}

virtual_mempool::~virtual_mempool()
{
    // Inside a destructor the call binds to this class's version, even if a derived class
    // overrides it.
    private_release_all(nullptr, 0);
}

void virtual_mempool::init_virtual(void* page_source, const char* pool_name, size_t pool_size,
                                   size_t page_size, size_t default_alignment, bool clear_tail)
{
    if (page_size == 0)
    {
        page_size = DEFAULT_PAGE;
    }
    // Must come before the fields below are overwritten: the release needs the old base and
    // reserved_ to give back the earlier range.
    private_release_all(nullptr, 0);
    page_source_ = page_source;
    size_t reserve = round_up(pool_size, page_size);
    void* start = platform::vmem_reserve(reserve);
    Y_ASSERT_AT(start != nullptr, SOURCE, "!\"virtual_mempool::init_virtual failed, prepare to crash...\"");

    // The rounded size is kept for the release, while init gets the unrounded one as the pool's
    // limit. For 10000 bytes and 4096-byte pages, 12288 are reserved but only 10000 can be handed
    // out.
    reserved_ = reserve;
    committed = 0;
    zero_tail = clear_tail;
    init(start, pool_size, pool_name != nullptr ? pool_name : "Untitled Virtual", default_alignment, 0);
    // Bit 4 only: no operation reads it, so SINGLE_ALLOC and TRACE_ALLOCS are off.
    flags = 16;
}

void virtual_mempool::init_from_allocator(y_allocator*, size_t, const char*, size_t, uint32_t) {}

// The argument end is an offset from base, not a byte count; request serves only the report. With
// 4096 bytes committed, an end of 5000 gives a target of 8192, so one further step is committed at
// base + 4096.
bool virtual_mempool::commit_to(size_t end, size_t request)
{
    size_t target = round_up(end, VIRTUAL_COMMIT_STEP);
    if (target <= committed)
    {
        return true;
    }
    if (!platform::vmem_commit(base + committed, target - committed))
    {
        platform::memory_status status = platform::get_memory_status();
        Y_ERROR(
            SOURCE,
            "Mempool %s is out of memory allocating %zu bytes, %zu bytes left of %zu total!\nmemory_status: "
            "avail_physical = %f MB, avail_virtual = %f MB\n",
            name, request, size - used, size, static_cast<double>(status.avail_physical) / BYTES_PER_MB,
            static_cast<double>(status.avail_virtual) / BYTES_PER_MB);
        return false;
    }
    // Freshly committed pages read zero (new, or decommitted before), so zero_tail needs no
    // clearing here; only a restore leaves written bytes in the committed tail.
    committed = target;
    return true;
}

void* virtual_mempool::private_alloc(size_t bytes, size_t requested_alignment, const char* file, int line)
{
    if (!check_changeable())
    {
        return nullptr; // reported by the check
    }
    // Judged by the cursor, not by a count of calls: a request that moved nothing does not use up
    // the single allocation.
    if ((flags & SINGLE_ALLOC) != 0 && used != 0)
    {
        Y_ERROR(SOURCE, "Cannot alloc twice from SINGLE_ALLOC mempool");
        return nullptr;
    }
    size_t waste = waste_for(requested_alignment);
    size_t space_free = size - used;
    // Written as two comparisons so that waste + bytes is never summed before it is known to fit;
    // a huge request would wrap that sum and pass.
    if (waste > space_free || bytes > space_free - waste)
    {
        Y_ERROR(SOURCE,
                "Failed aligned alloc of %zu bytes in %s pool (max pool size is %zu space left is %zu)\n",
                bytes, name, size, space_free);
        return nullptr;
    }
    if (!commit_to(used + waste + bytes, bytes))
    {
        return nullptr; // reported by the commit
    }
    return take(waste, bytes, requested_alignment, file, line);
}

void* virtual_mempool::private_extend(void* address, size_t new_size, size_t requested_alignment,
                                      const char* file, int line)
{
    // Only the newest block can change size in place, because nothing lies after it.
    if (address == nullptr || address != last_alloc)
    {
        return nullptr;
    }
    if (!check_changeable())
    {
        return nullptr; // reported by the check
    }
    size_t a = requested_alignment != 0 ? requested_alignment : alignment;
    // The mask works for power-of-two alignments: 0x1008 with 16 leaves 8, so the block is
    // refused, since it may not move.
    if ((reinterpret_cast<uintptr_t>(address) & (a - 1)) != 0)
    {
        return nullptr;
    }
    size_t offset = static_cast<size_t>(last_alloc - base);
    // Measured from the block's start, since its own bytes are reused. In a 10000-byte pool, a
    // 1000-byte block at offset 4000 may grow to 6000, though only 5000 bytes are free.
    if (new_size > size - offset)
    {
        Y_ERROR(SOURCE,
                "Failed realloc of %zu bytes in %s pool (old size is %zu, max pool size is %zu, space left "
                "is %zu)\n",
                new_size, name, used - offset, size, size - used);
        return nullptr;
    }
    if (!commit_to(offset + new_size, new_size))
    {
        return nullptr; // reported by the commit
    }
    // Traced before the cursor moves, because used - offset is the old block size only until then.
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_realloc(last_alloc, used - offset, last_alloc, new_size, a, 0, size - used, file, line);
    }
    used = offset + new_size;
    return last_alloc;
}

bool virtual_mempool::private_restore_to_mark(size_t offset, const char* file, int line)
{
    if (!check_changeable())
    {
        return false; // reported by the check
    }
    // Translated before the range test, which would otherwise refuse the all-ones value as beyond
    // size.
    if (offset == RESTORE_TO_SAVED_MARK)
    {
        offset = mark;
    }
    if (offset > size)
    {
        return refuse_restore(offset);
    }
    // A restore forward (to a mark past a release) must not leave the cursor on pages that
    // have no memory.
    if (!commit_to(offset, offset > used ? offset - used : 0))
    {
        return false; // reported by the commit
    }
    used = offset;
    // The page holding the cursor stays committed. Restoring to 5000 with 12288 committed keeps
    // 8192 and decommits 4096; zero_tail then clears the 3192 bytes from 5000 to 8192.
    size_t keep = round_up(used, VIRTUAL_COMMIT_STEP);
    if (keep < committed)
    {
        platform::vmem_decommit(base + keep, committed - keep);
        committed = keep;
    }
    if (zero_tail && committed > used)
    {
        std::memset(base + used, 0, committed - used);
    }
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_restore(base + used, file, line);
    }
    return true;
}

// Answers true even when the system refuses the release, which is only reported. A pool without a
// base returns at once, so releasing twice is harmless.
bool virtual_mempool::private_release_all(const char* file, int line)
{
    if (base == nullptr)
    {
        return true;
    }
    private_clear(file, line);
    if (!platform::vmem_release(base, reserved_))
    {
        Y_ERROR(SOURCE, "Unable to deallocate address space.");
    }
    // Empty either way: nothing may be carved out of a range that is gone.
    base = nullptr;
    last_alloc = nullptr;
    size = 0;
    used = 0;
    mark = 0;
    committed = 0;
    reserved_ = 0;
    return true;
}
