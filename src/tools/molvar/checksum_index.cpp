#include "checksum_index.h"

#include <algorithm>
#include <bit>

void checksum_index::assign(const uint64_t* keys, uint32_t count)
{
    keys_.assign(keys, keys + count);
    next_.assign(count, NONE);
    uint32_t size = std::bit_ceil(std::max<uint32_t>(2 * count, 16));
    buckets_.assign(size, NONE);
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    // From the last item to the first, so that every chain runs in list order.
    for (uint32_t i = count; i-- > 0;)
    {
        uint32_t b = place(keys[i]);
        while (buckets_[b] != NONE && keys_[buckets_[b]] != keys[i])
        {
            b = (b + 1) & mask_;
        }
        next_[i] = buckets_[b];
        buckets_[b] = i;
    }
}
