/*
 * Supplies the shared behaviour of heap managers that work block by block. Acquiring records the
 * calling thread in owner_thread, and releasing everything is handed to private_clear. The
 * pool-style requests, such as bulk allocation, marks and page padding, do no work: they report an
 * error under SOURCE and return a failure value, so a caller must check the result before using
 * it.
 */
#include "memory/y_memmgr_base.h"

#include "base/y_error.h"
#include "platform/thread.h"

namespace
{
constexpr const char* SOURCE = "memory/y_memmgr_base";
} // namespace

// With thread_locking_disabled set, owner_thread keeps its earlier value, so
// private_disable_thread_locking has to run before this call to matter here.
bool y_memmgr_base::private_acquire()
{
    if (!thread_locking_disabled)
    {
        owner_thread = platform::current_thread_id();
    }
    return true;
}

bool y_memmgr_base::private_release_all(const char* file, int line)
{
    return private_clear(file, line);
}

// Records the caller even when thread_locking_disabled is set, unlike private_acquire.
void y_memmgr_base::private_set_owner_thread()
{
    owner_thread = platform::current_thread_id();
}

void y_memmgr_base::private_disable_thread_locking()
{
    thread_locking_disabled = true;
}

size_t y_memmgr_base::private_get_alignment()
{
    Y_ERROR(SOURCE, "private_get_alignment() not supported for memory manager\n");
    return 0;
}

void* y_memmgr_base::private_alloc_all(size_t, const char*, int)
{
    Y_ERROR(SOURCE, "private_alloc_all() not supported for memory manager\n");
    return nullptr;
}

bool y_memmgr_base::private_pad_to_page(size_t, const char*, int)
{
    Y_ERROR(SOURCE, "private_pad_to_page() not supported for memory manager\n");
    return false;
}

bool y_memmgr_base::private_release_bytes(size_t, const char*, int)
{
    Y_ERROR(SOURCE, "private_release_bytes() not supported for memory manager\n");
    return false;
}

// The 0 means failure and is no position to return to; private_restore_to_mark fails here as well.
size_t y_memmgr_base::private_mark()
{
    Y_ERROR(SOURCE, "private_mark() not supported for memory manager\n");
    return 0;
}

bool y_memmgr_base::private_restore_to_mark(size_t, const char*, int)
{
    Y_ERROR(SOURCE, "private_restore_to_mark() not supported for memory manager\n");
    return false;
}

void y_memmgr_base::private_attach_gpu_pool(y_allocator*)
{
    Y_ERROR(SOURCE, "private_attach_gpu_pool is not supported by this memmgr");
}

y_allocator* y_memmgr_base::private_get_gpu_pool()
{
    Y_ERROR(SOURCE, "private_get_gpu_pool is not supported by this memmgr");
    return nullptr;
}

bool y_memmgr_base::private_can_alloc_split(size_t, size_t, size_t, size_t)
{
    Y_ERROR(SOURCE, "private_can_alloc_split is not supported by this memmgr");
    return false;
}
