// What every system's private heaps share: only the implementations of heap.h include this.
#pragma once

#include <cstddef>
#include <iterator>

namespace platform::heap_detail
{

// The start of the block of `blocks` (a map from block start to its record) that holds
// `address`, or null. usable_of(entry) gives the usable bytes of an entry's block.
template <class Blocks, class Usable>
void* block_holding(const Blocks& blocks, const void* address, Usable usable_of)
{
    auto after = blocks.upper_bound(address);
    if (after == blocks.begin())
    {
        return nullptr;
    }
    auto holder = std::prev(after);
    auto* start = static_cast<const char*>(holder->first);
    return static_cast<const char*>(address) < start + usable_of(*holder) ? const_cast<void*>(holder->first)
                                                                          : nullptr;
}

} // namespace platform::heap_detail
