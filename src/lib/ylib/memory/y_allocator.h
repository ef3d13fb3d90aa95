// The allocator interface: every block of memory the library and the tool hand out comes from
// an object of this interface. Linear pools (memory/mempool.h), heap managers (memory/y_memmgr.h),
// the virtual mempool and the string pools all answer the same operations, in this slot order.
//
// Sizes and offsets are pointer-wide and unsigned. `file` (may be null) and `line` only travel to
// the trace lines; application code passes neither (the defaults), library code passes its
// position through Y_ALLOC_HERE.
//
// Every allocator registers itself in Allocator_list when built and leaves it when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Bits of y_allocator::flags.
constexpr uint32_t SINGLE_ALLOC = 1u << 0;    // one allocation between clears
constexpr uint32_t TRACE_ALLOCS = 1u << 1;    // one trace line per operation
constexpr uint32_t ALLOC_AUX_FLAG = 1u << 24; // set by private_set_aux_flag; nothing reads it

// Answer of private_alloc for a request of 0 bytes on a linear pool: not null, takes no space.
inline void* const ZERO_SIZE_ALLOC = reinterpret_cast<void*>(static_cast<uintptr_t>(0xFF));

// The offset that private_restore_to_mark reads as "the saved mark".
constexpr size_t RESTORE_TO_SAVED_MARK = ~static_cast<size_t>(0);

// Names are cut to this many characters (the buffer holds one more for the terminator).
constexpr size_t ALLOCATOR_NAME_CHARS = 31;

class y_allocator
{
public:
    // --- the operations, in slot order -----------------------------------------------------

    // True when the calling thread may use the allocator (pools record it as the owner).
    virtual bool private_acquire() = 0;
    virtual void* private_get_base() = 0;
    virtual bool private_contains(const void* address) = 0;
    // Chooses "pool" or "manager" in trace lines.
    virtual bool private_is_mempool() = 0;
    virtual bool private_can_free() = 0;
    virtual bool private_can_realloc() = 0;
    virtual bool private_can_split() = 0;
    virtual size_t private_get_space_free() = 0;
    virtual size_t private_get_space_used() = 0;
    virtual size_t private_get_high_water() = 0;
    virtual size_t private_get_space_max() = 0;
    virtual size_t private_get_overhead() = 0;
    virtual size_t private_get_largest_free() = 0;
    // Never reports: callers that must not trigger a report ask this first.
    virtual bool private_can_alloc(size_t size, size_t alignment) = 0;
    // Alignment 0 means the allocator's default. Null on failure (after a report where the
    // allocator reports exhaustion).
    virtual void* private_alloc(size_t size, size_t alignment, const char* file = nullptr, int line = 0) = 0;
    virtual void* private_extend(void* address, size_t new_size, size_t alignment, const char* file = nullptr,
                                 int line = 0) = 0;
    virtual bool private_clear(const char* file = nullptr, int line = 0) = 0;
    virtual bool private_release_all(const char* file = nullptr, int line = 0) = 0;
    virtual void private_set_owner_thread() = 0;
    virtual size_t private_get_alignment() = 0;
    virtual void* private_alloc_all(size_t alignment, const char* file = nullptr, int line = 0) = 0;
    virtual bool private_pad_to_page(size_t page_size, const char* file = nullptr, int line = 0) = 0;
    virtual bool private_release_bytes(size_t count, const char* file = nullptr, int line = 0) = 0;
    // An offset from the start of the pool, not an address.
    virtual size_t private_mark() = 0;
    virtual bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) = 0;
    virtual size_t private_get_size(const void* address) = 0;
    virtual void* private_realloc(void* address, size_t size, size_t alignment, const char* file = nullptr,
                                  int line = 0) = 0;
    virtual void private_free(void* address, const char* file = nullptr, int line = 0) = 0;
    virtual void private_disable_thread_locking() = 0;
    // Sets or clears TRACE_ALLOCS.
    virtual void private_set_trace(bool on);
    // Sets or clears ALLOC_AUX_FLAG.
    virtual void private_set_aux_flag(bool on);
    virtual void private_attach_gpu_pool(y_allocator* pool) = 0;
    virtual y_allocator* private_get_gpu_pool() = 0;
    virtual bool private_can_alloc_split(size_t size_a, size_t size_b, size_t alignment_a,
                                         size_t alignment_b) = 0;
    virtual bool private_is_valid() = 0;
    // Leaves Allocator_list.
    virtual ~y_allocator();

    y_allocator(const y_allocator&) = delete;
    y_allocator& operator=(const y_allocator&) = delete;

    const char* get_name() const { return name; }

    // --- fields, in order ------------------------------------------------------------------
    bool locked = false;
    uint32_t flags = 0;
    char name[ALLOCATOR_NAME_CHARS + 1] = {};
    uint32_t owner_thread = 0;
    y_allocator* next = nullptr;
    y_allocator* prev = nullptr;

protected:
    // Registers in Allocator_list, copies the name (cut to 31 characters), stores the flags.
    y_allocator(const char* allocator_name, uint32_t allocator_flags);

    void set_name(const char* allocator_name);

    // The test every changing operation runs first: refuses (with its report) a locked
    // allocator, then one whose private_acquire answers false. Inline: it is on the path of
    // every pool allocation.
    bool check_changeable()
    {
        if (locked)
        {
            return refuse_locked();
        }
        return private_acquire() || refuse_unowned();
    }
    bool refuse_locked();
    bool refuse_unowned();

    // The trace lines, printed through debug_print when TRACE_ALLOCS is set (callers test it).
    // Each names the kind ("pool" or "manager") and the allocator, and ends with the free
    // space, the maximum, the file (empty for null) and the line.
    void trace_alloc(const void* address, size_t bytes, size_t alignment, size_t waste, const char* file,
                     int line);
    void trace_realloc(const void* old_address, size_t old_size, const void* new_address, size_t new_size,
                       size_t alignment, size_t waste, size_t space_free, const char* file, int line);
    void trace_free(const void* address, size_t bytes, const char* file, int line);
    void trace_restore(const void* address, const char* file, int line);
    void trace_clear(const char* file, int line);
    const char* kind_word();
};

// Takes strlen + 1 bytes from the allocator and copies the text with its terminator. Null when
// the allocator answers null (nothing is copied then).
char* pool_strdup(const char* text, y_allocator* allocator);

// The allocation behind object creation in an allocator: private_alloc(size, 0, file, line).
void* allocator_new(size_t size, y_allocator* allocator, const char* file = nullptr, int line = 0);

// Builds a T in memory of the allocator, aligned for T; null when the allocator refuses.
template <typename T, typename... Args>
T* allocator_construct(y_allocator* allocator, Args&&... args)
{
    void* memory = allocator->private_alloc(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

// --- Allocator_list: every live allocator, a circle in order of construction ----------------
// Only construction and destruction change it; nothing in the library walks it. The accessors
// are for tests and debugging tools.
y_allocator* allocator_list_head();
size_t allocator_list_count();
