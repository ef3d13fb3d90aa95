#include "memory/pool_prefault.h"

#include "memory/y_allocator.h"
#include "platform/vmem.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Offsets [start, end) from the pool's base, cut to the block and to what lies past its
// high-water mark.
void prefault_offsets(y_allocator* pool, size_t start, size_t end)
{
    start = std::max(start, pool->private_get_high_water());
    end = std::min(end, pool->private_get_space_max());
    if (start < end)
    {
        // A refusal only leaves the pages to their first touches.
        (void)platform::vmem_prefault(static_cast<char*>(pool->private_get_base()) + start, end - start);
    }
}

} // namespace

void pool_prefault_ahead(y_allocator* pool, size_t bytes)
{
    if (pool != nullptr && pool->private_is_mempool())
    {
        size_t used = pool->private_get_space_used();
        prefault_offsets(pool, used, used + std::min(bytes, pool->private_get_space_free()));
    }
}

void pool_prefault_range(y_allocator* pool, const void* from, size_t bytes)
{
    if (pool != nullptr && pool->private_is_mempool() && pool->private_contains(from))
    {
        size_t start = static_cast<size_t>(reinterpret_cast<uintptr_t>(from) -
                                           reinterpret_cast<uintptr_t>(pool->private_get_base()));
        prefault_offsets(pool, start, start + std::min(bytes, pool->private_get_space_max() - start));
    }
}
