/*
 * Hands out records from a fixed table, each standing for one open disk file, and forwards reads,
 * writes and seeks to the platform calls. The state set at opening decides the path: a record
 * marked PC_STATE_ASYNC reads and closes through pc_async, any other works at its descriptor's
 * file pointer. pc_init has to run before the first open, because until then there are no records
 * to take. Closing puts the record on a free list, from which later opens are served first.
 */
#include "cfile/pc_cfile.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "cfile/pc_async.h"
#include "memory/mempool.h"
#include "os/cs_wrapper.h"
#include "platform/file.h"
#include "platform/file_open_sized.h"

#include <new>

uint32_t Sector_size = 512;

namespace
{

// The records are carved once from a pool over static storage, so opening a file never
// allocates.
alignas(16) unsigned char Object_block[PC_MAX_FILES * sizeof(pc_file)];
mempool Object_pool(Object_block, sizeof(Object_block), "object pool", 16, 0);
// Null until pc_init; then PC_MAX_FILES raw slots, constructed one by one in take_record.
pc_file* Records = nullptr;
// Records from here on were never handed out; each is set up when first taken, so a run that
// opens a few files touches the memory of those few only.
uint32_t Never_used = 0;
pc_file* Free_files = nullptr;
bool Table_built = false;
bool Sector_size_known = false;
// Guards the free list, Never_used and the two flags. Reading, writing and seeking on a taken
// record run outside it.
cs_wrapper Table_lock(0);

// Sizes are reported in 32 bits: a file of exactly this size would narrow to 0, so the largest one
// accepted is 4294967295 bytes.
constexpr uint64_t FOUR_GIB = 0x100000000ull;

// Holds the lock while asking, so a second thread opening at the same moment waits for the answer
// instead of going on with the default.
void learn_sector_size()
{
    cs_scope guard(Table_lock);
    if (!Sector_size_known)
    {
        Sector_size = platform::sector_size();
        Sector_size_known = true;
    }
}

// Reuses the record given back last before touching a new slot: after three opens and one close,
// the next open takes the closed record and Never_used stays 3.
pc_file* take_record()
{
    cs_scope guard(Table_lock);
    pc_file* file = Free_files;
    if (file != nullptr)
    {
        Free_files = file->next_free;
        file->next_free = nullptr;
    }
    else if (Records != nullptr && Never_used < PC_MAX_FILES)
    {
        file = new (&Records[Never_used++]) pc_file{-1, 0, 0, 0, nullptr, {-1, -1, 512, 512}, {}, 0};
    }
    return file;
}

// Puts back the values a new record starts with. The descriptor is forgotten here, so it must be
// closed beforehand.
void give_back(pc_file* file)
{
    cs_scope guard(Table_lock);
    file->fd = -1;
    file->attributes = 0;
    file->state = 0;
    file->transfer_size = 0;
    file->async = platform::async_file{-1, -1, 512, 512};
    file->request.pending = false;
    file->transfer_offset = 0;
    file->next_free = Free_files;
    Free_files = file;
}

platform::file_creation creation_for(const char* mode)
{
    if (mode[0] == 'r')
    {
        return platform::file_creation::open_existing;
    }
    return mode[0] == 'a' ? platform::file_creation::open_always : platform::file_creation::create_always;
}

} // namespace

// Later calls leave the table alone, so records already handed out stay valid.
bool pc_init()
{
    cs_scope guard(Table_lock);
    if (!Table_built)
    {
        Records = static_cast<pc_file*>(
            Object_pool.private_alloc(sizeof(Object_block), alignof(pc_file), nullptr, 0));
        Never_used = 0;
        Table_built = true;
    }
    return true;
}

// Accepts location -1 as well as 0 but reports 0, the one location pc_open takes.
bool pc_find(cf_find_result* result, const char* name, int32_t location)
{
    if (location != -1 && location != 0)
    {
        return false;
    }
    platform::file_attributes attributes;
    if (!platform::file_get_attributes(name, &attributes) || attributes.size >= FOUR_GIB)
    {
        return false;
    }
    result->kind = CF_KIND_STANDARD;
    result->location = 0;
    str_copy(result->path, name, sizeof(result->path));
    result->size = static_cast<uint32_t>(attributes.size);
    return true;
}

bool pc_find_open(cf_find_result* result, const char* name, int32_t location, pc_file** file)
{
    *file = nullptr;
    if (location != -1 && location != 0)
    {
        return false;
    }
    uint64_t size = 0;
    bool missing = false;
    int fd = platform::file_open_sized(name, &size, &missing);
    if (missing)
    {
        return false; // what a look-up by name would say too (the start's probe for a ydir file)
    }
    // A record is taken only once the descriptor and size are good, so the fallback below has none
    // to return.
    pc_file* opened = fd >= 0 && size < FOUR_GIB ? take_record() : nullptr;
    if (opened == nullptr)
    {
        // No record owns the descriptor yet, so it is closed here, as with a 4 GiB file or a full
        // table.
        if (fd >= 0)
        {
            platform::file_close(fd);
        }
        // Whatever refused the open (a folder, a permission, a full table), the look-up
        // decides what is found, and the open that follows fails as it always did.
        return pc_find(result, name, location);
    }
    opened->fd = fd;
    opened->state = 0;
    opened->attributes = PC_ATTRIBUTES_NORMAL;
    result->kind = CF_KIND_STANDARD;
    result->location = 0;
    str_copy(result->path, name, sizeof(result->path));
    result->size = static_cast<uint32_t>(size);
    *file = opened;
    return true;
}

pc_file* pc_open(const char* path, const char* mode, int32_t location, bool async)
{
    if (location != 0 || path == nullptr || mode == nullptr)
    {
        return nullptr;
    }
    // Taken before the file is touched, so a full table never creates or empties a file.
    pc_file* file = take_record();
    if (file == nullptr)
    {
        return nullptr;
    }
    file->state = async ? PC_STATE_ASYNC : 0;
    file->attributes = async ? PC_ATTRIBUTES_ASYNC : PC_ATTRIBUTES_NORMAL;
    if (async)
    {
        // Must come before any transfer, since pc_async_read checks positions and rounds lengths
        // by Sector_size.
        learn_sector_size();
        // Overlapped, unbuffered reading only (cfile/pc_async.h).
        file->fd = mode[0] == 'r' ? pc_async_open(file, path) : -1;
    }
    else
    {
        platform::file_access access =
            mode[0] == 'r' ? platform::file_access::read : platform::file_access::write;
        file->fd = platform::file_open(path, access, creation_for(mode));
    }
    if (file->fd < 0)
    {
        give_back(file);
        return nullptr;
    }
    if (mode[0] == 'a')
    {
        platform::file_seek(file->fd, 0, platform::seek_origin::end, nullptr);
    }
    return file;
}

uint32_t pc_read(pc_file* file, void* destination, uint32_t count, uint32_t position, bool wait)
{
    if (file == nullptr || file->fd < 0 || destination == nullptr)
    {
        return 0;
    }
    if ((file->state & PC_STATE_ASYNC) != 0)
    {
        return pc_async_read(file, destination, count, position, wait);
    }
    // The synchronous path reads at the file pointer.
    int64_t got = platform::file_read(file->fd, destination, count);
    // A failure of -1 cast directly would read as 4294967295 bytes; callers add this answer to
    // their positions.
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

uint32_t pc_write(const void* source, uint32_t count, pc_file* file, uint32_t position)
{
    (void)position; // the synchronous path writes at the file pointer
    if (source == nullptr || count == 0 || file == nullptr || file->fd < 0)
    {
        return 0;
    }
    int64_t put = platform::file_write(file->fd, source, count);
    return put > 0 ? static_cast<uint32_t>(put) : 0;
}

// On an asynchronous file this moves only the buffered descriptor; its reads go by the position
// given to pc_read.
bool pc_seek(pc_file* file, int64_t offset, int32_t origin, int32_t location)
{
    if (file == nullptr || file->fd < 0 || location != 0 || origin < 0 || origin > 2)
    {
        return false;
    }
    // Indexed by origin, so the order must stay 0, 1, 2 and the range check above must come first.
    static constexpr platform::seek_origin origins[] = {
        platform::seek_origin::begin, platform::seek_origin::current, platform::seek_origin::end};
    return platform::file_seek(file->fd, offset, origins[origin], nullptr);
}

bool pc_close(pc_file* file, int32_t location)
{
    if (file == nullptr || location != 0)
    {
        return false;
    }
    bool closed = (file->state & PC_STATE_ASYNC) != 0 ? pc_async_close(file) : platform::file_close(file->fd);
    // Happens even when closing failed. The next open may get this same record, so the caller must
    // drop its pointer.
    give_back(file);
    return closed;
}

bool create_directory(const char* path)
{
    return platform::make_directory(path);
}
