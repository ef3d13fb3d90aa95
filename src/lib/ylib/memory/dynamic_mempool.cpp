/*
 * A memory manager over a platform heap of its own, whose blocks can be freed and resized one by
 * one. Four bytes before each address handed out hold the distance from the heap block's start to
 * that header. heap_block_of follows it back, and freeing, resizing and the size and ownership
 * queries all depend on it. The used counter adds up whole heap blocks, not requested bytes, and
 * the high-water mark follows its peak. Without a heap, as after private_release_all, allocation
 * answers null.
 */
#include "memory/dynamic_mempool.h"

#include "base/y_error.h"
#include "platform/heap.h"
#include "platform/memory_status.h"

#include <cstring>

namespace
{

constexpr const char* SOURCE = "memory/dynamic_mempool";
// A real distance is never negative, so this value makes heap_block_of refuse the address.
constexpr int32_t FREED_HEADER = -1;
constexpr size_t HEADER_BYTES = 4;

// The minimum also turns an alignment of 0 into 4, which keeps header_position from dividing by
// zero.
size_t effective_alignment(size_t alignment)
{
    return alignment < 4 ? 4 : alignment;
}

bool is_power_of_two(size_t value)
{
    return (value & (value - 1)) == 0;
}

// Bytes of heap block for n bytes at alignment a. With a power of two the header position is at
// most a - 4 (heap blocks are 4-aligned); any other alignment may need up to 3 bytes more, which
// are added so the caller's block never runs past the heap block. 0 when n is too large.
size_t heap_bytes_for(size_t bytes, size_t a)
{
    size_t extra = a + (is_power_of_two(a) ? 0 : 3);
    // Tested by subtraction, since the sum itself could wrap around.
    if (bytes > ~static_cast<size_t>(0) - extra - 8)
    {
        return 0;
    }
    // Rounded up to a multiple of 8. For 100 bytes at alignment 16: 100 + 16 + 7 = 123, cut to
    // 120; the header at 12 at most, its 4 bytes and the data need 116.
    return (bytes + extra + 7) & ~static_cast<size_t>(7);
}

// First p with block + p + 4 a multiple of a.
size_t header_position(const char* block, size_t a)
{
    uintptr_t after_header = reinterpret_cast<uintptr_t>(block) + HEADER_BYTES;
    // For a block at 0x1008 and alignment 16, the first address after a header is 0x100C, 12 past
    // a multiple, so p is 4 and the caller gets 0x1010. The outer remainder turns a full step of a
    // into 0 when the address already fits.
    return (a - after_header % a) % a;
}

// Copied bytewise because an alignment such as 6 can leave the header at an address that is not a
// multiple of 4.
int32_t read_header(const char* user)
{
    int32_t value;
    std::memcpy(&value, user - HEADER_BYTES, sizeof(value));
    return value;
}

void write_header(char* user, int32_t value)
{
    std::memcpy(user - HEADER_BYTES, &value, sizeof(value));
}

} // namespace

size_t memmgr_total_virtual()
{
    // Asked of the platform on the first call only; later calls answer the stored number.
    static const size_t total = platform::memory_status_low32(platform::get_memory_status().total_virtual);
    return total;
}

dynamic_mempool::dynamic_mempool() : dynamic_mempool("unnamed") {}

dynamic_mempool::dynamic_mempool(const char* manager_name) : y_memmgr_base(manager_name, 0)
{
    create_heap();
}

dynamic_mempool::~dynamic_mempool()
{
    platform::heap_destroy(heap);
}

void dynamic_mempool::create_heap()
{
    memmgr_total_virtual();
    if (heap == nullptr)
    {
        heap = platform::heap_create();
        // A new heap starts empty, so the counter does too. The high-water mark is kept.
        used = 0;
    }
}

// Finds the heap block behind an address handed out earlier, or null when the address is null,
// unknown or marked as freed.
char* dynamic_mempool::heap_block_of(const void* address)
{
    if (heap == nullptr || address == nullptr)
    {
        return nullptr;
    }
    auto* user = static_cast<const char*>(address);
    // Looked up by the header's address, as the caller's can lie just past the block: 0 bytes at
    // alignment 16 ask for 16, and with the header at 12 the caller's address is block + 16.
    auto* block = static_cast<char*>(platform::heap_find_block(heap, user - HEADER_BYTES));
    if (block == nullptr || user - HEADER_BYTES < block)
    {
        return nullptr;
    }
    int32_t header = read_header(user);
    // The stored distance must lead exactly to the block's start: a header of 4 fits only an
    // address at block + 8.
    if (header < 0 || user - HEADER_BYTES - header != block)
    {
        return nullptr;
    }
    return block;
}

// --- queries ----------------------------------------------------------------------------------

bool dynamic_mempool::private_acquire()
{
    return true;
}

void* dynamic_mempool::private_get_base()
{
    return nullptr;
}

bool dynamic_mempool::private_contains(const void* address)
{
    return heap_block_of(address) != nullptr;
}

bool dynamic_mempool::private_is_mempool()
{
    return false;
}

bool dynamic_mempool::private_can_free()
{
    return true;
}

bool dynamic_mempool::private_can_realloc()
{
    return true;
}

bool dynamic_mempool::private_can_split()
{
    return false;
}

size_t dynamic_mempool::private_get_space_free()
{
    // The whole address space, with nothing taken off for blocks in use; it is a limit and not a
    // measure.
    return memmgr_total_virtual();
}

size_t dynamic_mempool::private_get_space_used()
{
    return used.load(std::memory_order_relaxed);
}

size_t dynamic_mempool::private_get_high_water()
{
    return high_water.load(std::memory_order_relaxed);
}

size_t dynamic_mempool::private_get_space_max()
{
    return memmgr_total_virtual();
}

size_t dynamic_mempool::private_get_overhead()
{
    return 0;
}

size_t dynamic_mempool::private_get_largest_free()
{
    return private_get_space_free();
}

bool dynamic_mempool::private_can_alloc(size_t bytes, size_t alignment)
{
    size_t total = heap_bytes_for(bytes, effective_alignment(alignment));
    // A yes means only that the size is possible; private_alloc can still answer null.
    return total != 0 && private_get_space_free() >= total;
}

void dynamic_mempool::private_set_owner_thread() {}

bool dynamic_mempool::private_is_valid()
{
    return true;
}

size_t dynamic_mempool::private_get_size(const void* address)
{
    char* block = heap_block_of(address);
    // The size of the whole heap block, so header and padding are included and the answer exceeds
    // the bytes asked for.
    return block != nullptr ? platform::heap_block_size(heap, block) : 0;
}

// --- allocation -------------------------------------------------------------------------------

void* dynamic_mempool::private_alloc(size_t bytes, size_t alignment, const char* file, int line)
{
    size_t a = effective_alignment(alignment);
    size_t total = heap_bytes_for(bytes, a);
    if (heap == nullptr || total == 0)
    {
        return nullptr;
    }
    auto* block = static_cast<char*>(platform::heap_alloc(heap, total));
    if (block == nullptr)
    {
        return nullptr; // out of memory: answered, not reported
    }
    // The heap is asked for the real size, which may exceed total. private_free subtracts the same
    // measure, so the counter balances.
    size_t block_size = platform::heap_block_size(heap, block);
    // fetch_add answers the value before the addition; adding block_size again gives the total
    // this call produced, without a second load that other threads could have changed.
    memmgr_raise_high_water(high_water, used.fetch_add(block_size, std::memory_order_relaxed) + block_size);

    size_t p = header_position(block, a);
    char* user = block + p + HEADER_BYTES;
    write_header(user, static_cast<int32_t>(p));
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_alloc(block, block_size, a, block_size - bytes, file, line);
    }
    return user;
}

void dynamic_mempool::private_free(void* address, const char* file, int line)
{
    if (address == nullptr)
    {
        return;
    }
    char* block = heap_block_of(address);
    if (block == nullptr)
    {
        Y_ERROR(SOURCE, "%s: Corrupted header for allocation at %zx, already freed?", name,
                reinterpret_cast<uintptr_t>(address));
        return;
    }
    // Read before the free, after which the block can no longer be asked.
    size_t block_size = platform::heap_block_size(heap, block);
    // Marked while the memory is still owned, so that a second free of the same address can be
    // recognised.
    write_header(static_cast<char*>(address), FREED_HEADER);
    if (!platform::heap_free(heap, block))
    {
        return; // the heap refused: silent, no counter changes
    }
    used.fetch_sub(block_size, std::memory_order_relaxed);
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_free(block, block_size, file, line);
    }
}

void* dynamic_mempool::private_realloc(void* address, size_t bytes, size_t alignment, const char* file,
                                       int line)
{
    if (address == nullptr)
    {
        return private_alloc(bytes, alignment, file, line);
    }
    size_t a = effective_alignment(alignment);
    char* block = heap_block_of(address);
    if (block == nullptr)
    {
        Y_ERROR(SOURCE, "%s: Corrupted header for allocation at %zx, previoulsy freed?", name,
                reinterpret_cast<uintptr_t>(address));
        return nullptr;
    }
    auto* user = static_cast<char*>(address);
    size_t total = heap_bytes_for(bytes, a);
    size_t old_size = platform::heap_block_size(heap, block);
    // What counts is the room from the caller's address to the block's end: 120 bytes with the
    // header at 12 leave 104. Smaller requests end here too, so a block never shrinks and the
    // counters stay as they are.
    if (static_cast<size_t>(block + old_size - user) >= bytes)
    {
        if ((flags & TRACE_ALLOCS) != 0)
        {
            trace_realloc(block, old_size, block, old_size, a, old_size - bytes, private_get_space_free(),
                          file, line);
        }
        return user;
    }
    if (total == 0)
    {
        return nullptr;
    }

    int32_t old_header = read_header(user);
    size_t old_p = static_cast<size_t>(old_header);
    // A block taken with a larger alignment may sit further in than the new alignment needs;
    // the resized block must still hold it there until the bytes are moved down.
    size_t request = total;
    if (old_p + HEADER_BYTES + bytes > request)
    {
        // A block at distance 28 resized to 100 bytes at alignment 4 has a total of 104, but its
        // data would end at 28 + 4 + 100 = 132, so 136 are requested.
        request = (old_p + HEADER_BYTES + bytes + 7) & ~static_cast<size_t>(7);
    }
    // Marked before the heap may move the block, so that the old address is not taken for a live
    // one.
    write_header(user, FREED_HEADER);
    auto* moved = static_cast<char*>(platform::heap_realloc(heap, block, request));
    if (moved == nullptr)
    {
        write_header(user, old_header); // the old block stays valid and unchanged
        return nullptr;
    }
    size_t new_size = platform::heap_block_size(heap, moved);
    if (new_size != old_size)
    {
        memmgr_raise_high_water(high_water, memmgr_adjust(used, old_size, new_size));
    }
    // The distance depends on where the block landed: at alignment 16 it is 12 for a block on a
    // multiple of 16, but 4 for one 8 bytes further.
    size_t new_p = header_position(moved, a);
    if (new_p != old_p)
    {
        // The heap kept the bytes at their old distance from the block start; move them to
        // where the caller's block starts now.
        size_t kept = (old_size < request ? old_size : request) - (old_p + HEADER_BYTES);
        // Copies no more than the old block held and the new size takes. Source and target can
        // overlap.
        std::memmove(moved + new_p + HEADER_BYTES, moved + old_p + HEADER_BYTES, kept < bytes ? kept : bytes);
    }
    char* new_user = moved + new_p + HEADER_BYTES;
    // Written only after the move: when the distance grows from 4 to 12, the new header lies on
    // bytes 12 to 15, where the old data was.
    write_header(new_user, static_cast<int32_t>(new_p));
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_realloc(block, old_size, moved, new_size, a, new_size - bytes, private_get_space_free(), file,
                      line);
    }
    return new_user;
}

void* dynamic_mempool::private_extend(void* address, size_t new_size, size_t alignment, const char* file,
                                      int line)
{
    // Extending may move the block, so the caller must go on with the address answered.
    return private_realloc(address, new_size, alignment, file, line);
}

// --- emptying ---------------------------------------------------------------------------------

bool dynamic_mempool::private_clear(const char* file, int line)
{
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_clear(file, line);
    }
    // Destroying the heap drops all allocations at once; every address handed out before is
    // invalid from here on.
    platform::heap_destroy(heap);
    heap = nullptr;
    create_heap();
    return true;
}

bool dynamic_mempool::private_release_all(const char* file, int line)
{
    if ((flags & TRACE_ALLOCS) != 0)
    {
        trace_clear(file, line);
    }
    bool destroyed = platform::heap_destroy(heap);
    // No new heap is made, which is the difference from private_clear.
    heap = nullptr;
    return destroyed;
}
