/*
 * Carves blocks out of one caller-supplied stretch of memory by moving a single offset, used,
 * counted from base. An allocation goes through check_changeable(), the SINGLE_ALLOC test, the
 * zero-size test and the room test, and only then does take() move the cursor and set last_alloc,
 * which private_extend() relies on. Clearing and releasing bytes both give space back through
 * private_restore_to_mark(). Allocating, extending and restoring each keep used at or below size,
 * which the unsigned subtractions in the queries depend on.
 */
#include "memory/mempool.h"

#include "base/y_error.h"
#include "platform/thread.h"

namespace
{
constexpr const char* SOURCE = "memory/y_mempool_base";
constexpr double BYTES_PER_MB = 1048576.0;
} // namespace

// --- construction and set-up ------------------------------------------------------------------

y_mempool_base::y_mempool_base() : y_allocator("Untitled Pool", 0) {}

// Leaves base null and size 0, so a request for one byte or more finds no room until init()
// supplies a block.
y_mempool_base::y_mempool_base(const char* pool_name) : y_allocator(pool_name, 0) {}

y_mempool_base::y_mempool_base(void* block, size_t block_size, const char* pool_name,
                               size_t default_alignment, uint32_t pool_flags)
    : y_allocator(pool_name, pool_flags), base(static_cast<char*>(block)), size(block_size),
      alignment(default_alignment)
{
}

void y_mempool_base::init(void* block, size_t block_size, const char* pool_name, size_t default_alignment,
                          uint32_t pool_flags)
{
    set_name(pool_name);
    flags = pool_flags;
    base = static_cast<char*>(block);
    size = block_size;
    alignment = default_alignment;
    locked = false;
    owner_thread = 0;
    // Without this reset private_extend() would still accept the last block of the old memory and
    // measure its offset from the new base.
    last_alloc = nullptr;
    used = 0;
    mark = 0;
    high_water = 0;
}

void y_mempool_base::init_from_allocator(y_allocator* parent, size_t block_size, const char* pool_name,
                                         size_t default_alignment, uint32_t pool_flags)
{
    // The parent is not remembered here, so whoever has to give the block back later must keep
    // track of it.
    void* block = parent->private_alloc(block_size, default_alignment, nullptr, 0);
    // The parent has reported a refusal; an empty pool refuses every allocation cleanly.
    init(block, block != nullptr ? block_size : 0, pool_name, default_alignment, pool_flags);
}

// --- queries ----------------------------------------------------------------------------------

namespace
{
// The caller's thread id, kept in a constant-initialized slot: reading it is one load, which
// matters because every allocation records its owner.
thread_local uint32_t Calling_thread = 0;

uint32_t calling_thread()
{
    // 0 stands for "not asked yet", so the platform is called on a thread's first use and the
    // stored id serves afterwards.
    if (Calling_thread == 0)
    {
        Calling_thread = platform::current_thread_id();
    }
    return Calling_thread;
}
} // namespace

// Makes the calling thread the owner whoever owned the pool before. private_can_alloc() calls this
// too, so even that query changes owner_thread.
bool y_mempool_base::private_acquire()
{
    owner_thread = calling_thread();
    return true;
}

void* y_mempool_base::private_get_base()
{
    return base;
}

// Tests against the whole block, including bytes the cursor has not reached yet; the address just
// past the end is outside. A pool without a block contains nothing.
bool y_mempool_base::private_contains(const void* address)
{
    auto* byte = static_cast<const char*>(address);
    return base != nullptr && byte >= base && byte < base + size;
}

bool y_mempool_base::private_is_mempool()
{
    return true;
}

bool y_mempool_base::private_can_free()
{
    return false;
}

bool y_mempool_base::private_can_realloc()
{
    return false;
}

bool y_mempool_base::private_can_split()
{
    return false;
}

size_t y_mempool_base::private_get_space_free()
{
    return size - used;
}

// Works out to used, but by way of the virtual private_get_space_free(), so a class overriding
// that one changes this figure as well.
size_t y_mempool_base::private_get_space_used()
{
    return size - private_get_space_free();
}

size_t y_mempool_base::private_get_high_water()
{
    return high_water;
}

size_t y_mempool_base::private_get_space_max()
{
    return size;
}

size_t y_mempool_base::private_get_overhead()
{
    return 0;
}

// The free space is one unbroken tail behind the cursor, so the largest free piece is all of it,
// before any alignment waste.
size_t y_mempool_base::private_get_largest_free()
{
    return private_get_space_free();
}

size_t y_mempool_base::private_get_alignment()
{
    return alignment;
}

void y_mempool_base::private_set_owner_thread()
{
    owner_thread = calling_thread();
}

bool y_mempool_base::private_can_alloc(size_t bytes, size_t requested_alignment)
{
    if (!private_acquire() || locked || ((flags & SINGLE_ALLOC) != 0 && used != 0))
    {
        return false;
    }
    // With a 100-byte block starting on a multiple of 16, used at 90 and alignment 16, the waste
    // is 6 and 4 of the 10 free bytes remain: a request for 4 fits, one for 5 does not.
    size_t waste = waste_for(requested_alignment);
    size_t space_free = size - used;
    return waste <= space_free && bytes <= space_free - waste;
}

// --- allocation -------------------------------------------------------------------------------

void* y_mempool_base::private_alloc(size_t bytes, size_t requested_alignment, const char* file, int line)
{
    if (!check_changeable())
    {
        return nullptr; // reported by the check
    }
    // The test looks at used and not at a count of calls, so rolling the cursor back to 0 makes
    // the pool usable again. A zero-size request on a filled pool is refused here too.
    if ((flags & SINGLE_ALLOC) != 0 && used != 0) [[unlikely]]
    {
        Y_ERROR(SOURCE, "Cannot alloc twice from SINGLE_ALLOC mempool");
        return nullptr;
    }
    // Answered before the waste is worked out, so neither the cursor nor last_alloc moves and the
    // previous block can still be extended.
    if (bytes == 0) [[unlikely]]
    {
        return ZERO_SIZE_ALLOC;
    }
    size_t waste = waste_for(requested_alignment);
    size_t space_free = size - used;
    // The waste has to be compared first: with unsigned sizes, space_free - waste would wrap to a
    // huge number and let the request through.
    if (waste > space_free || bytes > space_free - waste) [[unlikely]]
    {
        // The message's figures are 32-bit (%d): every pool of the tool is far below 2 GiB.
        Y_ERROR(
            SOURCE,
            "Failed aligned alloc of %d bytes in %s pool (max pool size is %.2fMB (%d) - space left is %d)\n",
            static_cast<int>(bytes), name, static_cast<double>(size) / BYTES_PER_MB, static_cast<int>(size),
            static_cast<int>(space_free));
        return nullptr;
    }
    return take(waste, bytes, requested_alignment, file, line);
}

void* y_mempool_base::private_extend(void* address, size_t new_size, size_t requested_alignment,
                                     const char* file, int line)
{
    if (!check_changeable())
    {
        return nullptr; // reported by the check
    }
    size_t a = requested_alignment != 0 ? requested_alignment : alignment;
    // The alignment test assumes a power of two, as the callers' alignments are.
    if (address == nullptr || address != last_alloc || (reinterpret_cast<uintptr_t>(address) & (a - 1)) != 0)
    {
        return nullptr;
    }
    // Everything from the start of the last block to the end of the pool is available to it. With
    // size 100 and the block at offset 40, a new size of 50 puts the cursor at 90, and 61 is
    // refused because only 60 bytes lie there.
    size_t offset = static_cast<size_t>(last_alloc - base);
    if (new_size > size - offset)
    {
        return nullptr;
    }
    // Traced before the cursor moves, because used - offset gives the old size only until then.
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_realloc(last_alloc, used - offset, last_alloc, new_size, a, 0, size - used, file, line);
    }
    used = offset + new_size;
    return last_alloc;
}

bool y_mempool_base::private_pad_to_page(size_t page_size, const char* file, int line)
{
    // Measures the absolute address, not the offset, since base itself need not lie on a page.
    // page_size must not be 0.
    size_t remainder = (reinterpret_cast<uintptr_t>(base) + used) % page_size;
    if (remainder == 0)
    {
        return true;
    }
    // Alignment 1 is passed explicitly: 0 would select the pool's default and could add waste that
    // overshoots the boundary. For a 4096-byte page and a cursor 100 bytes into it, this takes
    // 3996 bytes.
    return private_alloc(page_size - remainder, 1, file, line) != nullptr;
}

void* y_mempool_base::private_alloc_all(size_t requested_alignment, const char* file, int line)
{
    size_t a = requested_alignment != 0 ? requested_alignment : alignment;
    if (!private_pad_to_page(a, nullptr, 0))
    {
        return nullptr; // reported by the padding allocation
    }
    // The padding has already aligned the cursor, so the waste is 0 and the whole remainder fits.
    // If the padding used up the last byte, this asks for 0 bytes and answers ZERO_SIZE_ALLOC.
    return private_alloc(private_get_space_free(), a, file, line);
}

// --- giving back ------------------------------------------------------------------------------

size_t y_mempool_base::private_mark()
{
    // A second call overwrites the saved mark. Callers that need nested marks keep the returned
    // offsets and pass them to private_restore_to_mark() themselves.
    mark = used;
    return used;
}

bool y_mempool_base::refuse_restore(size_t offset)
{
    Y_ERROR(SOURCE, "Cannot restore mempool %s to offset %zu: the pool holds only %zu bytes\n", name, offset,
            size);
    return false;
}

bool y_mempool_base::private_restore_to_mark(size_t offset, const char* file, int line)
{
    if (!check_changeable())
    {
        return false; // reported by the check
    }
    // Has to be resolved before the range check, which would otherwise refuse the all-ones value
    // as an offset beyond the block.
    if (offset == RESTORE_TO_SAVED_MARK)
    {
        offset = mark;
    }
    // A cursor past the block would hand out memory the pool does not have.
    if (offset > size)
    {
        return refuse_restore(offset);
    }
    // Only the offset changes: the bytes stay as they are and no destructors run for objects
    // placed there.
    used = offset;
    mark = offset;
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_restore(base + used, file, line);
    }
    return true;
}

bool y_mempool_base::private_clear(const char* file, int line)
{
    // Offset 0 can never lie beyond the block, so a false answer comes from check_changeable().
    // The CLEAR line is traced even then.
    bool restored = private_restore_to_mark(0, file, line);
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_clear(file, line);
    }
    return restored;
}

bool y_mempool_base::private_release_all(const char* file, int line)
{
    return private_clear(file, line);
}

bool y_mempool_base::private_release_bytes(size_t count, const char* file, int line)
{
    // Giving back more than is in use would wrap the cursor round to the far end of memory.
    if (count > used)
    {
        Y_ERROR(SOURCE, "Cannot release %zu bytes from mempool %s: only %zu bytes are in use\n", count, name,
                used);
        return false;
    }
    // private_restore_to_mark() moves the mark along with the cursor, so it is saved here and put
    // back. With used 100 and mark 30, releasing 20 leaves used at 80 and the mark still at 30.
    size_t saved_mark = mark;
    bool restored = private_restore_to_mark(used - count, file, line);
    mark = saved_mark;
    return restored;
}

// --- not supported by pools ---------------------------------------------------------------------

size_t y_mempool_base::private_get_size(const void*)
{
    Y_ERROR(SOURCE, "private_get_size() is not supported by this mempool\n");
    return 0;
}

void* y_mempool_base::private_realloc(void*, size_t, size_t, const char*, int)
{
    Y_ERROR(SOURCE, "private_realloc() not supported for mempool %s\n", name);
    return nullptr;
}

// Single blocks cannot go back to a pool, so the space stays in use until the cursor is rolled
// back.
void y_mempool_base::private_free(void*, const char*, int)
{
    Y_ERROR(SOURCE, "private_free() not supported for mempool %s\n", name);
}

void y_mempool_base::private_disable_thread_locking()
{
    Y_ERROR(SOURCE, "private_disable_thread_locking() is not supported by this mempool\n");
}

void y_mempool_base::private_attach_gpu_pool(y_allocator*)
{
    Y_ERROR(SOURCE, "private_attach_gpu_pool is not supported by this mempool");
}

y_allocator* y_mempool_base::private_get_gpu_pool()
{
    Y_ERROR(SOURCE, "private_get_gpu_pool is not supported by this mempool");
    return nullptr;
}

bool y_mempool_base::private_can_alloc_split(size_t, size_t, size_t, size_t)
{
    Y_ERROR(SOURCE, "private_can_alloc_split is not supported by this mempool");
    return false;
}
