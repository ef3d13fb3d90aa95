#include "memory/pool_prefault.h"

#include "memory/y_allocator.h"
#include "platform/vmem.h"

#include <algorithm>

void pool_prefault_ahead(y_allocator* pool, size_t bytes)
{
    if (pool == nullptr || !pool->private_is_mempool())
    {
        return;
    }
    size_t used = pool->private_get_space_used();
    size_t end =
        std::min(used + std::min(bytes, pool->private_get_space_free()), pool->private_get_space_max());
    size_t start = std::max(used, pool->private_get_high_water());
    if (start < end)
    {
        // A refusal only leaves the pages to their first touches.
        (void)platform::vmem_prefault(static_cast<char*>(pool->private_get_base()) + start, end - start);
    }
}
