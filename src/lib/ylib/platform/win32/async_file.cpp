#include "platform/async_file.h"

#include "platform/system_path.h"
#include "platform/win32/win32_handle.h"

#include <new>

namespace platform
{
namespace
{

// What a request holds while its transfer is outstanding: the system's record of it (with an
// event of its own, so several transfers on one file never wake each other's waiters) and the
// handle it runs on.
struct overlapped_read
{
    OVERLAPPED overlapped;
    HANDLE file;
};
static_assert(sizeof(overlapped_read) <= sizeof(async_request::storage), "async_request too small");

overlapped_read* record_of(async_request* request)
{
    return reinterpret_cast<overlapped_read*>(request->storage);
}

// Unbuffered transfers must start and end on sector bounds, with the buffer aligned too; 4096
// is a multiple of every sector size in use.
constexpr uint32_t DIRECT_ALIGN = 4096;

HANDLE open_for_overlapped(const char* name, DWORD extra_flags)
{
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | extra_flags, nullptr);
}

bool fits_direct(const async_file* file, const void* destination, size_t count, uint64_t offset)
{
    return file->direct_fd >= 0 && reinterpret_cast<uintptr_t>(destination) % file->memory_align == 0 &&
           offset % file->offset_align == 0 && count % file->offset_align == 0;
}

bool ended_file(DWORD code)
{
    return code == ERROR_HANDLE_EOF;
}

} // namespace

bool async_file_open(const char* path, async_file* file)
{
    file->direct_fd = -1;
    file->buffered_fd = -1;
    system_path name(path);
    if (path == nullptr || !name.ok() || name.empty())
    {
        return false;
    }
    // A folder cannot be opened without backup semantics: it is refused here as a file.
    HANDLE buffered = open_for_overlapped(name.c_str(), 0);
    if (buffered == INVALID_HANDLE_VALUE || GetFileType(buffered) != FILE_TYPE_DISK)
    {
        if (buffered != INVALID_HANDLE_VALUE)
        {
            CloseHandle(buffered);
        }
        return false;
    }
    file->buffered_fd = win32::from_handle(buffered);
    HANDLE direct = open_for_overlapped(name.c_str(), FILE_FLAG_NO_BUFFERING);
    file->direct_fd = direct == INVALID_HANDLE_VALUE ? -1 : win32::from_handle(direct);
    file->offset_align = DIRECT_ALIGN;
    file->memory_align = DIRECT_ALIGN;
    return true;
}

bool async_file_close(async_file* file)
{
    if (file->buffered_fd < 0)
    {
        return false;
    }
    if (file->direct_fd >= 0)
    {
        CloseHandle(win32::to_handle(file->direct_fd));
    }
    bool closed = CloseHandle(win32::to_handle(file->buffered_fd)) != 0;
    file->direct_fd = -1;
    file->buffered_fd = -1;
    return closed;
}

bool async_read_start(const async_file* file, async_request* request, void* destination, size_t count,
                      uint64_t offset, async_cache cache)
{
    request->done_at_once = false;
    request->done_moved = 0;
    request->pending = false;
    if (count > 0xFFFFFFFFu)
    {
        return false;
    }
    overlapped_read* record = new (record_of(request)) overlapped_read{};
    bool direct = cache == async_cache::bypass_when_aligned && fits_direct(file, destination, count, offset);
    record->file = win32::to_handle(direct ? file->direct_fd : file->buffered_fd);
    record->overlapped.Offset = static_cast<DWORD>(offset);
    record->overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    record->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (record->overlapped.hEvent == nullptr)
    {
        return false;
    }
    DWORD moved = 0;
    // A read the cache serves completes inside the call; it is answered without a wait.
    if (ReadFile(record->file, destination, static_cast<DWORD>(count), &moved, &record->overlapped))
    {
        request->done_at_once = true;
        request->done_moved = moved;
    }
    else if (ended_file(GetLastError()))
    {
        request->done_at_once = true;
    }
    else if (GetLastError() != ERROR_IO_PENDING)
    {
        CloseHandle(record->overlapped.hEvent);
        return false;
    }
    request->pending = true;
    return true;
}

bool async_read_finish(async_request* request, size_t* transferred)
{
    *transferred = 0;
    if (!request->pending)
    {
        return true;
    }
    overlapped_read* record = record_of(request);
    request->pending = false;
    bool done = true;
    if (request->done_at_once)
    {
        *transferred = request->done_moved;
        request->done_at_once = false;
    }
    else
    {
        DWORD moved = 0;
        done = GetOverlappedResult(record->file, &record->overlapped, &moved, TRUE) != 0 ||
               ended_file(GetLastError());
        *transferred = done ? moved : 0;
    }
    CloseHandle(record->overlapped.hEvent);
    return done;
}

} // namespace platform
