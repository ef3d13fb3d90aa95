// A linear pool over reserved address space: memory is committed in 4096-byte steps as the
// cursor reaches it and decommitted when a restore moves the cursor back below it, so a large
// maximum costs only what is in use.
//
// Differences from the linear pool (memory/mempool.h):
//
// | operation                    | answers                                                        |
// |------------------------------|----------------------------------------------------------------|
// | private_alloc(0, a)          | the aligned cursor (no marker address); the cursor moves by    |
// |                              | the waste only                                                 |
// | private_alloc, beyond size   | null after "Failed aligned alloc of ... (max pool size is ..." |
// | private_alloc, commit fails  | null after "Mempool %s is out of memory ..."; cursor unchanged |
// | private_extend(other block)  | null, before any other test                                    |
// | private_extend, beyond size  | null after "Failed realloc of ..."                             |
// | private_restore_to_mark(off) | cursor to off (all-ones: the mark), mark unchanged; whole pages|
// |                              | past the cursor are decommitted; with zero_tail the committed  |
// |                              | bytes past the cursor are cleared. Beyond size: refused        |
// | private_release_all          | clear, then the reservation goes back; the pool is empty       |
// | init_from_allocator          | nothing                                                        |
//
// With zero_tail every byte handed out reads zero until written.
#pragma once

#include "memory/mempool.h"

constexpr size_t VIRTUAL_COMMIT_STEP = 4096;

class virtual_mempool : public y_mempool_base
{
public:
    virtual_mempool() = default;
    // The page source is always null here. A page size of 0 means 4096.
    virtual_mempool(void* page_source, const char* pool_name, size_t pool_size, size_t page_size,
                    size_t default_alignment, bool clear_tail);
    ~virtual_mempool() override;

    void* private_alloc(size_t size, size_t alignment, const char* file = nullptr, int line = 0) override;
    void* private_extend(void* address, size_t new_size, size_t alignment, const char* file = nullptr,
                         int line = 0) override;
    bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) override;
    bool private_release_all(const char* file = nullptr, int line = 0) override;
    bool private_is_valid() override { return true; }
    void init_from_allocator(y_allocator* parent, size_t block_size, const char* pool_name,
                             size_t default_alignment, uint32_t pool_flags) override;

    // Releases any earlier reservation and reserves size rounded up to the page size. A
    // reservation the system refuses is a fatal assertion failure. A null name is
    // "Untitled Virtual".
    virtual void init_virtual(void* page_source, const char* pool_name, size_t pool_size, size_t page_size,
                              size_t default_alignment, bool clear_tail);
    // Page sources are never created in this system; these only record the pointer.
    virtual void link_page_source(void* source) { page_source_ = source; }
    virtual void unlink_page_source() { page_source_ = nullptr; }

    // --- fields, in order ------------------------------------------------------------------
    size_t committed = 0;
    bool zero_tail = false;

private:
    // Commits up to end rounded up to 4096; reports and answers false when the system refuses.
    bool commit_to(size_t end, size_t request);

    size_t reserved_ = 0;
    void* page_source_ = nullptr;
};
