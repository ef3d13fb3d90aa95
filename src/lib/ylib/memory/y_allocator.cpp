/*
 * Keeps the register of live allocators and supplies what the concrete allocators share: flag
 * switches, refusal reports, trace lines and small allocation helpers. The constructor links each
 * object into a circular doubly linked list and the destructor unlinks it, both under one lock
 * that also guards the count. The trace functions do not test TRACE_ALLOCS themselves, and they
 * fill in the kind and the space figures through the virtual operations of the object being
 * traced.
 */
#include "memory/y_allocator.h"

#include "base/str.h"
#include "base/y_error.h"
#include "os/cs_wrapper.h"
#include "platform/thread.h"

#include <cstring>

namespace
{

y_allocator* Allocator_list = nullptr;
size_t Allocator_count = 0;

// The list's lock. Allocators register from static constructors of any translation unit, so the
// lock is built on first use; it is never destroyed, because an allocator in static storage may
// leave the list after every other static object is gone, and a lock torn down while the list
// is empty would race with a thread that registers at that moment.
cs_wrapper& allocator_list_lock()
{
    alignas(cs_wrapper) static unsigned char storage[sizeof(cs_wrapper)];
    // A function-local static is initialized once even when several threads arrive together, and a
    // plain pointer has no destructor to run at exit.
    static cs_wrapper* lock = new (storage) cs_wrapper();
    return *lock;
}

void allocator_list_add(y_allocator* allocator)
{
    cs_scope guard(allocator_list_lock());
    if (Allocator_list == nullptr)
    {
        // A lone allocator is its own neighbour on both sides, so linked nodes never hold null
        // links and the code below needs no end-of-list cases.
        Allocator_list = allocator;
        allocator->next = allocator;
        allocator->prev = allocator;
    }
    else
    {
        // Just before the head: the tail of the circle.
        allocator->next = Allocator_list;
        // The old tail is read through the head's prev here and on the next line, so that link
        // must be overwritten last. Adding C to the circle A, B gives B.next = C, C.next = A and
        // A.prev = C.
        allocator->prev = Allocator_list->prev;
        Allocator_list->prev->next = allocator;
        Allocator_list->prev = allocator;
    }
    ++Allocator_count;
}

void allocator_list_remove(y_allocator* allocator)
{
    // The links are read under the lock too: a neighbour joining or leaving on another thread
    // writes them.
    cs_scope guard(allocator_list_lock());
    // Two null links mark an allocator that is not in the list, so removing it again changes
    // neither the links nor the count.
    if (allocator->next == nullptr && allocator->prev == nullptr)
    {
        return;
    }
    if (allocator == Allocator_list)
    {
        // The head passes to the next oldest allocator, or to null when the last one leaves.
        Allocator_list = allocator->next == allocator ? nullptr : allocator->next;
    }
    allocator->prev->next = allocator->next;
    allocator->next->prev = allocator->prev;
    // Cleared so that the test at the top recognizes this allocator as already removed.
    allocator->next = nullptr;
    allocator->prev = nullptr;
    --Allocator_count;
}

} // namespace

// The flags are in place before the object joins the list; the name follows, and is empty until
// then through its member initializer.
y_allocator::y_allocator(const char* allocator_name, uint32_t allocator_flags) : flags(allocator_flags)
{
    allocator_list_add(this);
    set_name(allocator_name);
}

y_allocator::~y_allocator()
{
    // Runs after the derived parts are destroyed, so the removal touches only the links held here
    // and calls no virtual operation.
    allocator_list_remove(this);
}

void y_allocator::set_name(const char* allocator_name)
{
    // A null name is stored as an empty one, so the %s in reports and trace lines always has a
    // string to print.
    str_copy(name, allocator_name != nullptr ? allocator_name : "", sizeof(name));
}

void y_allocator::private_set_trace(bool on)
{
    // Only the one bit changes: flags of 16 become 18 when tracing is switched on and 16 again
    // when it is switched off.
    flags = on ? (flags | TRACE_ALLOCS) : (flags & ~TRACE_ALLOCS);
}

void y_allocator::private_set_aux_flag(bool on)
{
    flags = on ? (flags | ALLOC_AUX_FLAG) : (flags & ~ALLOC_AUX_FLAG);
}

// Always answers false, so check_changeable can return the result directly as its own refusal;
// refuse_unowned does the same.
bool y_allocator::refuse_locked()
{
    Y_ERROR("memory/y_allocator", "Cannot perform operation on a locked allocator %s", name);
    return false;
}

bool y_allocator::refuse_unowned()
{
    Y_ERROR("memory/y_allocator", "Cannot perform operation on an unowned allocator %s", name);
    return false;
}

// The text must not be null. An empty text still asks for 1 byte, so the request is never the
// zero-size case that a linear pool answers with a marker address.
char* pool_strdup(const char* text, y_allocator* allocator)
{
    size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocator->private_alloc(bytes, 0, nullptr, 0));
    if (copy != nullptr)
    {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

// Returns raw memory at the allocator's default alignment; no constructor runs, and a null answer
// is passed on for the caller to test.
void* allocator_new(size_t size, y_allocator* allocator, const char* file, int line)
{
    return allocator->private_alloc(size, 0, file, line);
}

// The lock covers only the reading of the pointer. A caller that follows the links must itself
// ensure that no allocator joins or leaves meanwhile.
y_allocator* allocator_list_head()
{
    cs_scope guard(allocator_list_lock());
    return Allocator_list;
}

size_t allocator_list_count()
{
    cs_scope guard(allocator_list_lock());
    return Allocator_count;
}

// --- trace lines ------------------------------------------------------------------------------

namespace
{
const char* trace_file(const char* file)
{
    // Passing null to %s is undefined, so a missing file name prints as nothing.
    return file != nullptr ? file : "";
}

uintptr_t trace_address(const void* address)
{
    return reinterpret_cast<uintptr_t>(address);
}
} // namespace

void y_allocator::trace_alloc(const void* address, size_t bytes, size_t alignment, size_t waste,
                              const char* file, int line)
{
    debug_print(
        "ALLOC: %s: \"%s\", ADDR: 0x%zx, SIZE: %zu, ALIGN: %zu,WASTE: %zu, SPACE_FREE: %zu, SPACE_MAX: "
        "%zu, FILE: %s, LINE: %d\n",
        kind_word(), name, trace_address(address), bytes, alignment, waste, private_get_space_free(),
        private_get_space_max(), trace_file(file), line);
}

// The free space is a parameter here, unlike in the other trace functions, so the caller decides
// which moment it describes; virtual_mempool passes the figure from before the resize.
void y_allocator::trace_realloc(const void* old_address, size_t old_size, const void* new_address,
                                size_t new_size, size_t alignment, size_t waste, size_t space_free,
                                const char* file, int line)
{
    debug_print(
        "REALLOC: %s: \"%s\", OLDADDR: 0x%zx, OLDSIZE: %zu, NEWADDR: 0x%zx, NEWSIZE: %zu, ALIGN: %zu, "
        "WASTE: %zu, SPACE_FREE: %zu, SPACE_MAX: %zu, FILE: %s, LINE: %d\n",
        kind_word(), name, trace_address(old_address), old_size, trace_address(new_address), new_size,
        alignment, waste, space_free, private_get_space_max(), trace_file(file), line);
}

void y_allocator::trace_free(const void* address, size_t bytes, const char* file, int line)
{
    debug_print(
        "FREE: %s: \"%s\", ADDR: 0x%zx, SIZE: %zu, SPACE_FREE: %zu, SPACE_MAX: %zu, FILE: %s, LINE: %d\n",
        kind_word(), name, trace_address(address), bytes, private_get_space_free(), private_get_space_max(),
        trace_file(file), line);
}

// Free space is queried during the call, so a caller must move its cursor first if the line is to
// show the state after the restore.
void y_allocator::trace_restore(const void* address, const char* file, int line)
{
    debug_print("RESTORE: %s: \"%s\", ADDR: 0x%zx, SPACE_FREE: %zu, SPACE_MAX: %zu, FILE: %s, LINE: %d\n",
                kind_word(), name, trace_address(address), private_get_space_free(), private_get_space_max(),
                trace_file(file), line);
}

void y_allocator::trace_clear(const char* file, int line)
{
    debug_print("CLEAR: %s: \"%s\", SPACE_FREE: %zu, SPACE_MAX: %zu, FILE: %s, LINE: %d\n", kind_word(), name,
                private_get_space_free(), private_get_space_max(), trace_file(file), line);
}

const char* y_allocator::kind_word()
{
    return private_is_mempool() ? "pool" : "manager";
}
