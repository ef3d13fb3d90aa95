// The file layer's core: start and stop, open and close, read and seek.
//
//   cf_init, cf_shutdown .......... start and stop
//   cf_open, cf_close ............. handles; open_backend picks the backend for a find result
//   cf_read, cf_seek, queries ..... moving through a file
#include "base/str.h"
#include "base/y_assert.h"
#include "base/y_error.h"
#include "base/ylib_settings.h"
#include "cfile/cf_internal.h"
#include "cfile/cf_table_writes.h"
#include "cfile/packfile.h"
#include "cfile/pc_cfile.h"
#include "cfile/ydir.h"
#include "os/cs_wrapper.h"
#include "os/timers.h"

#include <cstring>

namespace
{

bool Cf_initialized = false;
bool Sync_access_locked = false;
// Held through the whole of cf_close, so that two threads closing files take turns over both the
// backend and the handle table.
cs_wrapper Close_lock(0);

constexpr size_t NAME_COPY_SIZE = 256;

// A mode text is "r", "w" or "a", then "t" or "b", then optionally "e".
bool valid_mode(const char* mode)
{
    // Accepts "rb" or "wte". Refuses "r" as too short, "rw" because its second letter is neither
    // "t" nor "b", and "rb+" because a third letter has to be "e".
    size_t length = std::strlen(mode);
    if (length < 2 || length > 3)
    {
        return false;
    }
    if (std::strchr("rwa", mode[0]) == nullptr || (mode[1] != 't' && mode[1] != 'b'))
    {
        return false;
    }
    return length == 2 || mode[2] == 'e';
}

// Opens the backend a find result calls for (or takes the disk file the search opened already);
// false when it refuses.
bool open_backend(cf_handle* handle, const cf_find_result& found, const char* mode, int32_t location,
                  bool async, pc_file* opened)
{
    // A virtual directory only maps a name to a disk path, so its results open like standard ones.
    // A file the search has opened already is taken over instead of being opened a second time.
    if (found.kind == CF_KIND_STANDARD || found.kind == CF_KIND_YDIR)
    {
        handle->backend = CF_BACKEND_DISK;
        handle->backend_data = opened != nullptr ? opened : pc_open(found.path, mode, found.location, async);
        return handle->backend_data != nullptr;
    }
    if (found.kind != CF_KIND_PACKFILE)
    {
        // Reported here; the open then answers null.
        if (y_error_report("cfile/cfile", 1501, "Bad times about to happen in cfile"))
        {
            y_error_break();
        }
        return false;
    }
    if (location != CF_MEMORY_LOCATION)
    {
        handle->backend = CF_BACKEND_PACKFILE;
        handle->backend_data = packfile_reader_open(found.entry);
        return handle->backend_data != nullptr;
    }
    // Packfile data already in memory: a memory file over the packfile's own bytes.
    cf_memory_handle* memory = cf_take_memory_handle();
    if (memory == nullptr)
    {
        return false;
    }
    // Points the record at the packfile's own bytes, with both lengths, since the data may still
    // be compressed.
    if (!packfile_entry_memory(found.entry, &memory->data, &memory->size, &memory->compressed,
                               &memory->compressed_size))
    {
        // The handle does not refer to the record yet, so it has to go back here; the cleanup in
        // cf_open would not find it.
        cf_give_back_memory_handle(memory);
        return false;
    }
    handle->backend = CF_BACKEND_MEMORY;
    handle->backend_data = memory;
    // The bytes belong to the packfile, so the handle is marked as not owning its block and
    // closing it must not free them.
    handle->flags |= CF_FLAG_CALLER_BLOCK;
    return true;
}

// "a": the position starts at the end of what is there.
void move_to_end_for_append(cf_handle* handle)
{
    // A file that was just created has size 0 and already stands at its end.
    if (handle->size == 0 || handle->position == handle->size)
    {
        return;
    }
    bool moved = false;
    if (handle->backend == CF_BACKEND_DISK)
    {
        moved = pc_seek(static_cast<pc_file*>(handle->backend_data), handle->size, 0, 0);
    }
    else if (handle->backend == CF_BACKEND_PACKFILE)
    {
        moved = packfile_reader_seek(static_cast<packfile_reader*>(handle->backend_data), handle->size);
    }
    // The position follows only a seek that worked, so it never claims a place the backend did not
    // reach.
    if (moved)
    {
        handle->position = handle->size;
    }
}

// A synchronous read opens a disk file while searching for it (*opened, else null).
bool find_for_open(cf_find_result* found, const char* name, const char* mode, int32_t* location, bool async,
                   pc_file** opened)
{
    *opened = nullptr;
    if (mode[0] == 'r')
    {
        // An asynchronous open passes null here: the search then only finds the file, and
        // open_backend opens it later with the async flag.
        return cf_find_file_to_read(found, name, std::strchr(mode, 'e') != nullptr, *location,
                                    async ? nullptr : opened);
    }
    // "Any location" only makes sense for a search. The default is written back through the
    // pointer, so the handle records the real location as well.
    if (*location == -1)
    {
        *location = cf_default_location();
    }
    // The disk finder supplies the current length, which move_to_end_for_append needs. When there
    // is no such file, the append goes on below exactly like a "w", with size 0.
    if (mode[0] == 'a' && cf_find_file_io_standard(found, name, *location, false))
    {
        return true;
    }
    // A result filled in by hand: the name itself serves as the path, and no search location is
    // asked.
    found->kind = CF_KIND_STANDARD;
    found->location = *location;
    str_copy(found->path, name, sizeof(found->path));
    found->size = 0;
    found->entry = nullptr;
    return true;
}

bool close_backend(cf_handle* handle)
{
    switch (handle->backend)
    {
    case CF_BACKEND_DISK:
        return pc_close(static_cast<pc_file*>(handle->backend_data), 0);
    case CF_BACKEND_PACKFILE:
        return packfile_reader_close(static_cast<packfile_reader*>(handle->backend_data));
    case CF_BACKEND_MEMORY:
        cf_memory_close(handle);
        return true;
    default:
        return false;
    }
}

} // namespace

// The steps build on each other: the default location has to be set before the standard entry can
// be listed under it. A failing step returns before the started flag is set, so cf_open keeps
// answering null.
bool cf_init(const ydir_settings* ydir, const packfile_pool_settings* packfile_pools, const void* unused,
             bool want_ydir)
{
    (void)unused;
    if (Cf_initialized)
    {
        return true;
    }
    cf_register_table_writes();
    // Tables left by an earlier start that failed further on are kept and not built twice.
    if (!cf_tables_built() && !cf_tables_build(Ylib_settings.cfile_max_files))
    {
        return false;
    }
    if (!pc_init())
    {
        return false;
    }
    cf_set_default_location(Ylib_settings.cfile_default_location);
    if (cf_default_location() == -1)
    {
        return false;
    }
    cf_add_search_location(CF_KIND_STANDARD, cf_default_location(), false);
    if (!ydir_start(ydir))
    {
        return false;
    }
    // The layer is usable from here on: the restore below opens its file through it, and would
    // otherwise never find one.
    Cf_initialized = true;
    if (want_ydir)
    {
        ydir_restore_platform(0, false, nullptr);
    }
    if (packfile_pools != nullptr)
    {
        packfile_setup_pools(packfile_pools);
    }
    return true;
}

void cf_shutdown()
{
    packfile_shutdown();
    if (cf_tables_built())
    {
        cf_tables_destroy();
    }
    // With the flag cleared, opens answer null and a later cf_init runs its steps again instead of
    // returning early.
    Cf_initialized = false;
}

bool cf_initialized()
{
    return Cf_initialized;
}

void cf_set_sync_access_locked(bool locked)
{
    Sync_access_locked = locked;
}

bool cf_sync_access_locked()
{
    return Sync_access_locked;
}

// Takes a handle, finds the file, opens its backend and only then fills in the rest of the handle.
// Each failure after the first step has to give the handle back, or the fixed table would lose an
// entry.
cf_handle* cf_open(const char* name, const char* mode, int32_t platform, bool async, int32_t location)
{
    // Tested before the arguments, so even an open that would answer null for a bad name counts as
    // misuse.
    if (Sync_access_locked && !async)
    {
        debug_print("Someone is accessing cfile synchronously, but it is locked!\n");
        y_assert_fail("0", "cfile/cfile", 1549);
    }
    if (name == nullptr || name[0] == '\0' || mode == nullptr || !Cf_initialized || !valid_mode(mode))
    {
        return nullptr;
    }
    char name_copy[NAME_COPY_SIZE];
    str_copy(name_copy, name, sizeof(name_copy));
    // Taken before the search, because a synchronous search may open the disk file: with a full
    // table, nothing has been opened that would need closing.
    cf_handle* handle = cf_take_handle();
    if (handle == nullptr)
    {
        return nullptr;
    }
    // "a" counts as writing too, so cf_read refuses a handle opened for append.
    handle->mode = mode[0] == 'r' ? CF_MODE_READ : CF_MODE_WRITE;
    cf_find_result found;
    pc_file* opened = nullptr;
    if (!find_for_open(&found, name_copy, mode, &location, async, &opened))
    {
        cf_give_back_handle(handle);
        return nullptr;
    }
    if (async)
    {
        handle->flags |= CF_FLAG_ASYNC;
    }
    if (!open_backend(handle, found, mode, location, async, opened))
    {
        if (handle->backend == CF_BACKEND_MEMORY && handle->backend_data != nullptr)
        {
            cf_give_back_memory_handle(static_cast<cf_memory_handle*>(handle->backend_data));
        }
        cf_give_back_handle(handle);
        return nullptr;
    }
    // Keeps how the file was found, which can differ from the backend: a virtual directory result
    // stays CF_KIND_YDIR while it reads through the disk backend.
    handle->find_kind = found.kind;
    handle->location = location;
    handle->size = found.size;
    handle->position = 0;
    // The name comes from what the caller asked for, the path from what the search found. For
    // "data\\tables\\car.xtbl" the name is "car.xtbl".
    path_file_name(handle->name, sizeof(handle->name), name_copy);
    str_copy(handle->path, found.path, sizeof(handle->path));
    if (cf_platform_swaps(platform))
    {
        handle->flags |= CF_FLAG_SWAP;
    }
    // Has to come after size and position are set, since the move compares the two.
    if (mode[0] == 'a')
    {
        move_to_end_for_append(handle);
    }
    return handle;
}

bool cf_close(cf_handle* handle)
{
    cs_scope guard(Close_lock);
    if (handle == nullptr)
    {
        return false;
    }
    // A handle without a backend, such as one at CF_BACKEND_NONE, is refused and not put back into
    // the table.
    if (handle->backend < CF_BACKEND_DISK || handle->backend > CF_BACKEND_MEMORY)
    {
        return false;
    }
    bool closed = close_backend(handle);
    // Happens even when the backend reports a failure, so the handle must not be used again after
    // a false answer from here.
    cf_give_back_handle(handle);
    return closed;
}

uint32_t cf_read(void* destination, uint32_t count, cf_handle* handle, bool wait)
{
    profile_marker marker("cf_read", 0);
    // An error stays on the handle: after one short read every later read answers 0, and cf_seek
    // does not clear it.
    if (destination == nullptr || handle == nullptr || handle->error != CF_ERROR_NONE)
    {
        return 0;
    }
    if (handle->mode != CF_MODE_READ)
    {
        handle->error = CF_ERROR_READ;
        return 0;
    }
    if (count == 0)
    {
        return 0;
    }
    if (handle->position >= handle->size)
    {
        handle->error = CF_ERROR_READ;
        return 0;
    }
    // The position is below the size here, so the subtraction cannot wrap, while position + count
    // could. With size 100, position 90 and count 20, the count becomes 10, the error is set and
    // 10 bytes are still read.
    if (count > handle->size - handle->position)
    {
        // The end of the file is reached: the bytes that are left still come.
        count = handle->size - handle->position;
        handle->error = CF_ERROR_READ;
    }
    uint32_t got = 0;
    switch (handle->backend)
    {
    case CF_BACKEND_DISK:
        // Only the disk backend is told the position. The packfile reader keeps its own, which is
        // why cf_seek has to move it along with the handle.
        got =
            pc_read(static_cast<pc_file*>(handle->backend_data), destination, count, handle->position, wait);
        break;
    case CF_BACKEND_PACKFILE:
        got = packfile_reader_read(static_cast<packfile_reader*>(handle->backend_data), destination, count);
        break;
    case CF_BACKEND_MEMORY:
        got = cf_memory_read(handle, destination, count);
        break;
    default:
        handle->error = CF_ERROR_READ;
        return 0;
    }
    handle->position += got;
    // The count was already cut to what the file holds, so a smaller result means the backend fell
    // short.
    if (got < count)
    {
        handle->error = CF_ERROR_READ;
    }
    return got;
}

bool cf_seek(cf_handle* handle, int32_t offset, int32_t origin)
{
    if (handle == nullptr || origin < 0 || origin > 2)
    {
        return false;
    }
    // Worked out in 64 bits, so that neither a negative result nor one past 32 bits wraps. With
    // size 100, origin 2 and offset -10 the target is 90; from position 5, origin 1 and offset -10
    // give -5 and are refused.
    int64_t from = origin == 0 ? 0 : origin == 1 ? handle->position : handle->size;
    int64_t target = from + offset;
    // A file open for writing may be moved past its size; the size itself does not change here.
    if (target < 0 || target > 0xFFFFFFFFll || (handle->mode == CF_MODE_READ && target > handle->size))
    {
        return false;
    }
    uint32_t position = static_cast<uint32_t>(target);
    if (position == handle->position)
    {
        return true;
    }
    // Stays true for a memory file, which needs no backend call: changing the handle's position is
    // the whole move.
    bool moved = true;
    if (handle->backend == CF_BACKEND_DISK)
    {
        // Always from the start: an asynchronous file reads at the handle's position and never
        // moves its descriptor, so a move relative to the descriptor would land elsewhere.
        moved = pc_seek(static_cast<pc_file*>(handle->backend_data), position, 0, 0);
    }
    else if (handle->backend == CF_BACKEND_PACKFILE)
    {
        moved = packfile_reader_seek(static_cast<packfile_reader*>(handle->backend_data), position);
    }
    if (!moved)
    {
        return false;
    }
    handle->position = position;
    return true;
}

uint32_t cf_size(const cf_handle* handle)
{
    profile_marker marker("cf_size", 0);
    return handle != nullptr ? handle->size : 0;
}

uint32_t cf_tell(const cf_handle* handle)
{
    return handle != nullptr ? handle->position : 0;
}

bool cf_eof(const cf_handle* handle)
{
    // True as soon as the position reaches the size, before any read has failed, and at once for
    // an empty file. A null handle counts as ended, so a loop that reads until the end stops.
    return handle == nullptr || handle->position >= handle->size;
}

uint32_t cf_error(const cf_handle* handle)
{
    return handle != nullptr ? handle->error : CF_ERROR_NO_HANDLE;
}
