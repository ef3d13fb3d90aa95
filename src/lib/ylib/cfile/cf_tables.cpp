// The handle table and the memory-handle table. Each is one heap block laid out as an array,
// carved by a pool of its own name, with an intrusive free list and used list.
#include "cfile/cf_internal.h"
#include "memory/mempool.h"
#include "os/cs_wrapper.h"

#include <cstring>
#include <new>

namespace
{

// A fixed number of entries in one block that never moves, so an entry's address holds until
// destroy. Each entry is on the free list, on the used list, or in the untouched tail from
// never_used on. T needs list_prev and list_next and a reset overload below.
template <typename T>
struct entry_table
{
    mempool pool;
    void* block = nullptr;
    T* entries = nullptr;
    uint32_t capacity = 0;
    // Entries from here on were never handed out: they are set up when first taken, so a run
    // that opens a few files touches only the memory of those few.
    uint32_t never_used = 0;
    T* free_list = nullptr;
    T* used_list = nullptr;
    cs_wrapper lock{0};

    explicit entry_table(const char* name) : pool(name) {}

    bool build(uint32_t count, const char* name)
    {
        size_t bytes = static_cast<size_t>(count) * sizeof(T);
        block = ::operator new (bytes, std::align_val_t{alignof(T)}, std::nothrow);
        if (block == nullptr)
        {
            return false;
        }
        pool.init(block, bytes, name, alignof(T), 0);
        // The pool hands out the whole block in one piece as raw storage; no entry is constructed
        // until take reaches it.
        entries = static_cast<T*>(pool.private_alloc(bytes, alignof(T), nullptr, 0));
        capacity = count;
        never_used = 0;
        free_list = nullptr;
        used_list = nullptr;
        return true;
    }

    // An entry without a predecessor is taken to be the head, so the caller must pass the head of
    // the list that really holds the entry.
    static void unlink(T*& head, T* entry)
    {
        if (entry->list_prev != nullptr)
        {
            entry->list_prev->list_next = entry->list_next;
        }
        else
        {
            head = entry->list_next;
        }
        if (entry->list_next != nullptr)
        {
            entry->list_next->list_prev = entry->list_prev;
        }
        entry->list_next = nullptr;
        entry->list_prev = nullptr;
    }

    static void push(T*& head, T* entry)
    {
        entry->list_prev = nullptr;
        entry->list_next = head;
        if (head != nullptr)
        {
            head->list_prev = entry;
        }
        head = entry;
    }

    // Reuses returned entries, the latest first, before touching a new one; null once all capacity
    // entries are in use.
    T* take()
    {
        cs_scope guard(lock);
        T* entry = free_list;
        if (entry != nullptr)
        {
            unlink(free_list, entry);
        }
        else if (never_used < capacity)
        {
            // Construction must come before reset: resetting a memory handle deletes its stream,
            // which has to be null and not raw bytes.
            entry = new (&entries[never_used++]) T{};
            reset(entry);
        }
        else
        {
            return nullptr;
        }
        push(used_list, entry);
        return entry;
    }

    // The entry must be on the used list. It is reset now, not at the next take, so a memory
    // handle's decompression state is freed at once.
    void give_back(T* entry)
    {
        cs_scope guard(lock);
        unlink(used_list, entry);
        reset(entry);
        push(free_list, entry);
    }

    void destroy()
    {
        // give_back removes the head each time, so the loop ends. It takes the lock itself, entry
        // by entry.
        while (used_list != nullptr)
        {
            give_back(used_list);
        }
        pool.private_clear(nullptr, 0);
        ::operator delete (block, std::align_val_t{alignof(T)});
        block = nullptr;
        free_list = nullptr;
    }

    // Leaves the list links alone; unlink and push look after those.
    static void reset(cf_handle* handle)
    {
        std::memset(handle->name, 0, sizeof(handle->name));
        std::memset(handle->path, 0, sizeof(handle->path));
        handle->find_kind = CF_KIND_NONE;
        handle->backend = CF_BACKEND_NONE;
        handle->backend_data = nullptr;
        handle->location = -1;
        handle->mode = CF_MODE_CLOSED;
        handle->error = CF_ERROR_NONE;
        handle->position = 0;
        handle->size = 0;
        // The largest value stands until an opener sets a real limit; cf_open_memory stores the
        // block size here for writing.
        handle->capacity = 0xFFFFFFFFu;
        handle->flags = 0;
    }

    static void reset(cf_memory_handle* memory)
    {
        cf_memory_end_stream(memory);
        // The block is only forgotten, not freed. cf_memory_close must free a library-owned block
        // before giving the entry back, as the pointer is lost here.
        memory->data = nullptr;
        memory->size = 0;
        memory->compressed = false;
        memory->compressed_size = 0;
    }
};

entry_table<cf_handle> Handles("cfile list pool");
entry_table<cf_memory_handle> Memory_handles("cf_memory_handle pool");
int32_t Default_location = 0;

} // namespace

bool cf_tables_build(uint32_t count)
{
    if (!Handles.build(count, "cfile list pool"))
    {
        return false;
    }
    if (!Memory_handles.build(count, "cf_memory_handle pool"))
    {
        // Both tables exist or neither does, which is why cf_tables_built can judge by the handle
        // table alone.
        Handles.destroy();
        return false;
    }
    return true;
}

void cf_tables_destroy()
{
    Memory_handles.destroy();
    Handles.destroy();
}

bool cf_tables_built()
{
    return Handles.block != nullptr;
}

cf_handle* cf_take_handle()
{
    return Handles.take();
}

void cf_give_back_handle(cf_handle* handle)
{
    Handles.give_back(handle);
}

cf_memory_handle* cf_take_memory_handle()
{
    return Memory_handles.take();
}

void cf_give_back_memory_handle(cf_memory_handle* memory)
{
    Memory_handles.give_back(memory);
}

int32_t cf_default_location()
{
    return Default_location;
}

void cf_set_default_location(int32_t location)
{
    Default_location = location;
}
