// Node memory of the XML parser. Internal to the XML module.
#pragma once

#include "memory/pool_prefault.h"
#include "memory/y_allocator.h"
#include "util/fastxml.h"

#include <algorithm>
#include <cstddef>

namespace fastxml_detail
{

// --- node memory ----------------------------------------------------------------------------------

// Unused reserved nodes: [next, limit). An empty span with a null `next` means "take nodes singly".
struct node_span
{
    xml_element* next;
    xml_element* limit;
};

// Hands out the parse's nodes. Taken one by one from a linear pool, consecutive nodes of one
// size and alignment lie back to back, so they are reserved here as one growing block instead:
// the first node with private_alloc, the rest by growing that block in place with
// private_extend. settle() gives the unused tail back and takes the last node with private_alloc
// again, which leaves the pool exactly as single allocations would have left it (cursor, last
// block, high-water mark). Pools that trace or allow a single allocation, and allocators that
// are not linear pools, get every node singly, as does the last node that does not fit, so that
// exhaustion is reported by the pool exactly as for single allocations.
class node_reserve
{
public:
    explicit node_reserve(y_allocator* pool)
        : pool_(pool), batched_(pool != nullptr && (pool->flags & (TRACE_ALLOCS | SINGLE_ALLOC)) == 0 &&
                                pool->private_is_mempool())
    {
    }

    y_allocator* pool() const { return pool_; }

    // More nodes once `used` is used up, or an empty span when they are to be taken singly.
    // `read` and `unread` are the bytes of the text before and from the node that is wanted.
    [[gnu::noinline]] node_span refill(node_span used, size_t read, size_t unread)
    {
        size_t count = count_in(used);
        if (batched_ && (count < capacity_ || grow(count)))
        {
            return node_span{block_ + count, block_ + prepare(count, read, unread)};
        }
        settle(used);
        batched_ = false;
        return node_span{nullptr, nullptr};
    }

    void settle(node_span used)
    {
        size_t count = count_in(used);
        if (block_ != nullptr && count > 0)
        {
            pool_->private_extend(block_, (count - 1) * NODE, alignof(xml_element), nullptr, 0);
            pool_->private_alloc(NODE, alignof(xml_element), nullptr, 0);
        }
        block_ = nullptr;
        capacity_ = 0;
    }

private:
    static constexpr size_t NODE = sizeof(xml_element);
    // Nodes whose pages are mapped in one step when the parse reaches them, at most: the nodes
    // are written one after the other, so these surely will be, while the rest of a reserve that
    // doubled may never be (and a page made present costs about what its first touch would).
    static constexpr size_t PREPARED_NODES = 2048;
    // The first stretch, before the text has shown how many nodes its bytes make.
    static constexpr size_t FIRST_PREPARED_NODES = 256;
    // A page of nodes over what the rest of the text should make, at the rate of the text read
    // so far, so that the estimate falls short only where the text changes its rate.
    static constexpr size_t PREPARED_SLACK = 128;

    // Maps the pages of the next nodes from `count` on and answers where the span of nodes
    // handed out ends: there, so that the next refill prepares the next stretch. A stretch
    // reaches no further than the rest of the text should need: the pages of a small document's
    // reserve past its last node are never made present.
    size_t prepare(size_t count, size_t read, size_t unread)
    {
        size_t wanted = FIRST_PREPARED_NODES;
        if (count > 0 && read > 0)
        {
            double expected =
                static_cast<double>(count) * static_cast<double>(unread) / static_cast<double>(read);
            wanted =
                static_cast<size_t>(std::min(expected, static_cast<double>(PREPARED_NODES))) + PREPARED_SLACK;
        }
        size_t end = std::min(capacity_, count + std::min(wanted, PREPARED_NODES));
        pool_prefault_range(pool_, block_ + count, (end - count) * NODE);
        return end;
    }

    size_t count_in(node_span used) const
    {
        return block_ != nullptr && used.next != nullptr ? static_cast<size_t>(used.next - block_) : 0;
    }

    bool grow(size_t count)
    {
        if (block_ == nullptr)
        {
            // Without room for one node the single allocation reports the exhaustion.
            if (!pool_->private_can_alloc(NODE, alignof(xml_element)))
            {
                return false;
            }
            block_ = static_cast<xml_element*>(pool_->private_alloc(NODE, alignof(xml_element), nullptr, 0));
            capacity_ = 1;
        }
        size_t room = capacity_ + pool_->private_get_space_free() / NODE;
        // Doubling, by at least PREPARED_NODES (so that one step is prepared in one call) and at
        // most 65536 nodes a step.
        size_t wanted = std::min(room, capacity_ + std::clamp<size_t>(capacity_, PREPARED_NODES, 1 << 16));
        if (wanted <= count)
        {
            return false;
        }
        if (pool_->private_extend(block_, wanted * NODE, alignof(xml_element), nullptr, 0) == nullptr)
        {
            return false;
        }
        capacity_ = wanted;
        return true;
    }

    y_allocator* pool_;
    bool batched_;
    xml_element* block_ = nullptr;
    size_t capacity_ = 0;
};

} // namespace fastxml_detail
