/*
 * Passes each request on to the platform's aligned block functions and keeps the count of bytes in
 * use and its peak. Both figures are built from the block sizes the platform reports, not from the
 * sizes requested, so that freeing subtracts what allocating added. The counters are atomics
 * updated with relaxed ordering: they are statistics and order no other memory between threads.
 */
#include "memory/system_memmgr.h"

#include "base/y_error.h"
#include "memory/dynamic_mempool.h"
#include "platform/heap.h"

namespace
{

constexpr const char* SOURCE = "memory/system_memmgr";

// Raises small alignments, including 0, to 4; 16 stays 16.
size_t effective_alignment(size_t alignment)
{
    return alignment < 4 ? 4 : alignment;
}

} // namespace

system_memmgr::system_memmgr(const char* manager_name, uint32_t manager_flags)
    : y_memmgr_base(manager_name, manager_flags)
{
    // Called for its side effect: the system's figure is read once, here at the latest, and later
    // space queries use the stored value.
    memmgr_total_virtual();
}

bool system_memmgr::private_acquire()
{
    return true;
}

void* system_memmgr::private_get_base()
{
    Y_ERROR(SOURCE, "system_memmgr does not support private_get_base()\n");
    return nullptr;
}

// There is no block of its own to compare with, so every address gets true, even null. The answer
// does not show that this manager allocated it.
bool system_memmgr::private_contains(const void*)
{
    return true;
}

bool system_memmgr::private_is_mempool()
{
    return false;
}

bool system_memmgr::private_can_free()
{
    return true;
}

bool system_memmgr::private_can_realloc()
{
    return true;
}

bool system_memmgr::private_can_split()
{
    return false;
}

size_t system_memmgr::private_get_space_free()
{
    size_t total = memmgr_total_virtual();
    size_t in_use = used.load(std::memory_order_relaxed);
    // The total is capped at 32 bits while used is not, so used can exceed it; the test keeps the
    // subtraction from wrapping.
    return in_use < total ? total - in_use : 0;
}

size_t system_memmgr::private_get_space_used()
{
    return used.load(std::memory_order_relaxed);
}

size_t system_memmgr::private_get_high_water()
{
    return high_water.load(std::memory_order_relaxed);
}

size_t system_memmgr::private_get_space_max()
{
    return memmgr_total_virtual();
}

size_t system_memmgr::private_get_overhead()
{
    return 0;
}

size_t system_memmgr::private_get_largest_free()
{
    return private_get_space_free();
}

// Sets the full alignment aside as the worst case for padding, and compares it first so the
// subtraction cannot wrap. With 100 bytes free and alignment 16, up to 84 pass. This is an
// estimate from the counters, and the heap may still refuse.
bool system_memmgr::private_can_alloc(size_t bytes, size_t alignment)
{
    size_t space_free = private_get_space_free();
    return alignment <= space_free && bytes <= space_free - alignment;
}

void system_memmgr::private_set_owner_thread() {}

bool system_memmgr::private_is_valid()
{
    return true;
}

size_t system_memmgr::private_get_size(const void* address)
{
    return platform::aligned_block_size(address);
}

void* system_memmgr::private_alloc(size_t bytes, size_t alignment, const char* file, int line)
{
    size_t a = effective_alignment(alignment);
    void* block = platform::aligned_alloc_block(bytes, a);
    size_t block_size = 0;
    if (block != nullptr)
    {
        block_size = platform::aligned_block_size(block);
        // fetch_add() answers the value before the addition, so adding block_size again gives the
        // total this call produced: 100 in use plus a block of 32 offers 132 as the peak. Reading
        // used afresh could miss it if another thread freed in between.
        memmgr_raise_high_water(high_water,
                                used.fetch_add(block_size, std::memory_order_relaxed) + block_size);
    }
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_alloc(block, block_size, a, block != nullptr ? block_size - bytes : 0, file, line);
    }
    return block;
}

void system_memmgr::private_free(void* address, const char* file, int line)
{
    if (address == nullptr)
    {
        return;
    }
    // The size must be read while the block is still live; after the free there is nothing left to
    // ask about.
    size_t block_size = platform::aligned_block_size(address);
    platform::aligned_free_block(address);
    // Never below 0, even for a block this manager did not count.
    size_t seen = used.load(std::memory_order_relaxed);
    // A plain subtraction could not stop at 0. When another thread changes used first, the failed
    // exchange loads the current value into seen and the result is worked out again: a block of 32
    // turns 100 into 68, but 20 into 0.
    while (!used.compare_exchange_weak(seen, block_size > seen ? 0 : seen - block_size,
                                       std::memory_order_relaxed))
    {
    }
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_free(address, block_size, file, line);
    }
}

void* system_memmgr::private_realloc(void* address, size_t bytes, size_t alignment, const char* file,
                                     int line)
{
    if (address == nullptr)
    {
        return private_alloc(bytes, alignment, file, line);
    }
    size_t a = effective_alignment(alignment);
    size_t old_size = platform::aligned_block_size(address);
    // Kept as a number because the resize may release the old block, after which the pointer value
    // itself must no longer be used; the trace still needs it.
    auto old_address = reinterpret_cast<uintptr_t>(address);
    void* moved = platform::aligned_realloc_block(address, bytes, a);
    size_t new_size = 0;
    if (moved != nullptr)
    {
        new_size = platform::aligned_block_size(moved);
        // An unchanged size leaves the total as it was, so there can be no new peak. When the
        // resize fails, the counters keep counting the old size.
        if (new_size != old_size)
        {
            memmgr_raise_high_water(high_water, memmgr_adjust(used, old_size, new_size));
        }
    }
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_realloc(reinterpret_cast<const void*>(old_address), old_size, moved, new_size, a,
                      moved != nullptr ? new_size - bytes : 0, private_get_space_free(), file, line);
    }
    return moved;
}

void* system_memmgr::private_extend(void* address, size_t new_size, size_t alignment, const char* file,
                                    int line)
{
    // Unlike a linear pool's extend, this may move the block, so callers must go on with the
    // returned address. A null address makes a new allocation.
    return private_realloc(address, new_size, alignment, file, line);
}

// Frees nothing and leaves the counters alone; blocks go back one by one through private_free().
bool system_memmgr::private_clear(const char*, int)
{
    Y_ERROR(SOURCE, "system_memmgr does not support private_clear()\n");
    return true;
}

bool system_memmgr::private_release_all(const char* file, int line)
{
    return private_clear(file, line);
}
