#include "platform/heap.h"

#include "platform/common/heap_common.h"
#include "platform/common/refusals.h"
#include "platform/win32/win32_handle.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

// Private heaps are the system's (HeapCreate). The heap's own record of its live blocks answers
// which addresses are blocks of it, as the system's walk would only with the heap locked. Blocks
// are 16-aligned on both systems: the 32-bit system heap gives 8, so each block starts past a
// pad of its own where needed, and the record keeps where the system's block starts.
namespace platform
{
namespace
{

constexpr size_t BLOCK_ALIGN = 16;
// What a block needs beyond the bytes asked for, so that its start can move to a 16 boundary.
constexpr size_t BLOCK_PAD = MEMORY_ALLOCATION_ALIGNMENT >= BLOCK_ALIGN ? 0 : BLOCK_ALIGN;

struct block_record
{
    void* system_block;
    size_t usable;
};

// The system's block and its usable bytes from the aligned start on.
void* aligned_start(void* system_block)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(system_block);
    return reinterpret_cast<void*>((at + BLOCK_ALIGN - 1) & ~static_cast<uintptr_t>(BLOCK_ALIGN - 1));
}

// An aligned block of the process heap: the system's start and the usable size sit right
// before the block.
struct aligned_header
{
    void* system_block;
    size_t usable;
};

} // namespace

struct heap
{
    HANDLE system;
    std::mutex mutex;
    std::map<const void*, block_record> blocks;
};

heap* heap_create()
{
    HANDLE system = HeapCreate(0, 0, 0);
    if (system == nullptr)
    {
        return nullptr;
    }
    heap* h = new (std::nothrow) heap();
    if (h == nullptr)
    {
        HeapDestroy(system);
        return nullptr;
    }
    h->system = system;
    return h;
}

bool heap_destroy(heap* h)
{
    if (h == nullptr)
    {
        return false;
    }
    // Destroying the system's heap frees every block in it at once.
    HeapDestroy(h->system);
    delete h;
    return true;
}

void* heap_alloc(heap* h, size_t bytes)
{
    if (!refusals::allocation_allowed())
    {
        return nullptr;
    }
    void* system_block = HeapAlloc(h->system, 0, (bytes != 0 ? bytes : 1) + BLOCK_PAD);
    if (system_block == nullptr)
    {
        return nullptr;
    }
    void* block = aligned_start(system_block);
    size_t usable = HeapSize(h->system, 0, system_block) -
                    static_cast<size_t>(static_cast<char*>(block) - static_cast<char*>(system_block));
    std::lock_guard<std::mutex> guard(h->mutex);
    try
    {
        h->blocks.emplace(block, block_record{system_block, usable});
    }
    catch (const std::bad_alloc&)
    {
        HeapFree(h->system, 0, system_block);
        return nullptr;
    }
    return block;
}

void* heap_realloc(heap* h, void* block, size_t bytes)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    auto found = h->blocks.find(block);
    if (found == h->blocks.end() || !refusals::allocation_allowed())
    {
        return nullptr;
    }
    // A fresh block and a copy: a resize in place could move the start off its 16 boundary.
    size_t want = bytes != 0 ? bytes : 1;
    void* system_block = HeapAlloc(h->system, 0, want + BLOCK_PAD);
    if (system_block == nullptr)
    {
        return nullptr;
    }
    void* moved = aligned_start(system_block);
    size_t usable = HeapSize(h->system, 0, system_block) -
                    static_cast<size_t>(static_cast<char*>(moved) - static_cast<char*>(system_block));
    std::memcpy(moved, block, found->second.usable < want ? found->second.usable : want);
    HeapFree(h->system, 0, found->second.system_block);
    // Re-keying the node needs no allocation, so this cannot fail half-way.
    auto node = h->blocks.extract(found);
    node.key() = moved;
    node.mapped() = block_record{system_block, usable};
    h->blocks.insert(std::move(node));
    return moved;
}

bool heap_free(heap* h, void* block)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    auto found = h->blocks.find(block);
    if (found == h->blocks.end())
    {
        return false;
    }
    HeapFree(h->system, 0, found->second.system_block);
    h->blocks.erase(found);
    return true;
}

size_t heap_block_size(heap* h, const void* block)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    auto found = h->blocks.find(block);
    return found == h->blocks.end() ? HEAP_NO_BLOCK : found->second.usable;
}

void* heap_find_block(heap* h, const void* address)
{
    std::lock_guard<std::mutex> guard(h->mutex);
    return heap_detail::block_holding(h->blocks, address,
                                      [](const auto& entry) { return entry.second.usable; });
}

void* aligned_alloc_block(size_t bytes, size_t alignment)
{
    if (alignment < sizeof(void*))
    {
        alignment = sizeof(void*);
    }
    if (!refusals::allocation_allowed())
    {
        return nullptr;
    }
    size_t want = bytes != 0 ? bytes : 1;
    size_t total = want + alignment + sizeof(aligned_header);
    void* system_block = HeapAlloc(GetProcessHeap(), 0, total);
    if (system_block == nullptr)
    {
        return nullptr;
    }
    uintptr_t first = reinterpret_cast<uintptr_t>(system_block) + sizeof(aligned_header);
    uintptr_t at = (first + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    auto* header = reinterpret_cast<aligned_header*>(at) - 1;
    header->system_block = system_block;
    header->usable =
        HeapSize(GetProcessHeap(), 0, system_block) - (at - reinterpret_cast<uintptr_t>(system_block));
    return reinterpret_cast<void*>(at);
}

void* aligned_realloc_block(void* block, size_t bytes, size_t alignment)
{
    if (block == nullptr)
    {
        return aligned_alloc_block(bytes, alignment);
    }
    void* moved = aligned_alloc_block(bytes, alignment);
    if (moved == nullptr)
    {
        return nullptr;
    }
    size_t old_size = aligned_block_size(block);
    std::memcpy(moved, block, old_size < bytes ? old_size : bytes);
    aligned_free_block(block);
    return moved;
}

void aligned_free_block(void* block)
{
    if (block != nullptr)
    {
        HeapFree(GetProcessHeap(), 0, (static_cast<aligned_header*>(block) - 1)->system_block);
    }
}

size_t aligned_block_size(const void* block)
{
    return block != nullptr ? (static_cast<const aligned_header*>(block) - 1)->usable : 0;
}

} // namespace platform
