/*
 * Reads a file through two descriptors for the same path: a buffered one, which must open, and one
 * that bypasses the page cache, which may be missing. A start first tries to finish from the cache
 * when the caller asks for its use, and otherwise queues a POSIX aio read on one of the two. The
 * finish waits for that read and hands over its byte count. The request itself holds the aio
 * control block, so it and the destination must stay in place from a start until its finish.
 */
#include "platform/async_file.h"

#include <aio.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform
{

namespace
{

static_assert(sizeof(aiocb) <= sizeof(async_request::storage), "async_request too small for aiocb");

aiocb* control_block(async_request* request)
{
    return reinterpret_cast<aiocb*>(request->storage);
}

// The path with backslashes turned into slashes, for the system call only.
bool system_path(const char* path, char* out, size_t size)
{
    size_t length = std::strlen(path);
    // The terminator counts too: a 4096-byte buffer takes a path of at most 4095 characters.
    if (length + 1 > size)
    {
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
    {
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    return true;
}

// The file's direct-transfer alignment; 512 when the system does not say.
void learn_alignment(int fd, async_file* file)
{
    file->offset_align = 512;
    file->memory_align = 512;
    struct statx info;
    // statx sets the mask bit only when it filled the alignments, and an offset alignment of 0
    // means no direct transfers, so the defaults stay in both cases.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &info) == 0 && (info.stx_mask & STATX_DIOALIGN) != 0 &&
        info.stx_dio_offset_align != 0)
    {
        file->offset_align = info.stx_dio_offset_align;
        file->memory_align = info.stx_dio_mem_align != 0 ? info.stx_dio_mem_align : 512;
    }
}

// Reads from the page cache without waiting: true with everything asked for when all of it is
// there (or the file ends first), false when the disk would have to be waited on.
bool read_cached_now(int fd, void* destination, size_t count, uint64_t offset, size_t* moved)
{
    iovec part{destination, count};
    ssize_t got = ::preadv2(fd, &part, 1, static_cast<off_t>(offset), RWF_NOWAIT);
    if (got < 0 || static_cast<size_t>(got) > count)
    {
        return false;
    }
    // Fewer bytes either end the file or stop where the cache does: only the end is done.
    struct stat status;
    // With a file of 10000 bytes, 4096 asked at 8192 and 1808 got, the sum reaches 10000 and the
    // read is done. Had 1000 come back, 9192 is short of the end, so the answer is false and the
    // whole range is read again through aio.
    if (static_cast<size_t>(got) < count &&
        (::fstat(fd, &status) != 0 ||
         offset + static_cast<uint64_t>(got) < static_cast<uint64_t>(status.st_size)))
    {
        return false;
    }
    *moved = static_cast<size_t>(got);
    return true;
}

bool fits_direct(const async_file* file, const void* destination, size_t count, uint64_t offset)
{
    return file->direct_fd >= 0 && reinterpret_cast<uintptr_t>(destination) % file->memory_align == 0 &&
           offset % file->offset_align == 0 && count % file->offset_align == 0;
}

} // namespace

bool async_file_open(const char* path, async_file* file)
{
    file->direct_fd = -1;
    file->buffered_fd = -1;
    char native[4096];
    if (path == nullptr || !system_path(path, native, sizeof(native)))
    {
        return false;
    }
    file->buffered_fd = ::open(native, O_RDONLY | O_CLOEXEC);
    if (file->buffered_fd < 0)
    {
        return false;
    }
    struct stat status;
    // A folder opens read-only without an error, so it has to be refused here.
    if (::fstat(file->buffered_fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        async_file_close(file);
        return false;
    }
    // Failure is accepted: direct_fd then stays negative and reads go through the buffered
    // descriptor.
    file->direct_fd = ::open(native, O_RDONLY | O_CLOEXEC | O_DIRECT);
    learn_alignment(file->direct_fd >= 0 ? file->direct_fd : file->buffered_fd, file);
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
        ::close(file->direct_fd);
    }
    bool closed = ::close(file->buffered_fd) == 0;
    file->direct_fd = -1;
    file->buffered_fd = -1;
    return closed;
}

// A request must be finished before it is started again, because a new start overwrites the
// control block of a read still under way.
bool async_read_start(const async_file* file, async_request* request, void* destination, size_t count,
                      uint64_t offset, async_cache cache)
{
    request->done_at_once = false;
    request->done_moved = 0;
    if (cache == async_cache::use &&
        read_cached_now(file->buffered_fd, destination, count, offset, &request->done_moved))
    {
        request->done_at_once = true;
        request->pending = true;
        return true;
    }
    aiocb* block = control_block(request);
    std::memset(block, 0, sizeof(*block));
    bool direct = cache == async_cache::bypass_when_aligned && fits_direct(file, destination, count, offset);
    block->aio_fildes = direct ? file->direct_fd : file->buffered_fd;
    block->aio_buf = destination;
    block->aio_nbytes = count;
    block->aio_offset = static_cast<off_t>(offset);
    block->aio_sigevent.sigev_notify = SIGEV_NONE;
    request->pending = ::aio_read(block) == 0;
    return request->pending;
}

bool async_read_finish(async_request* request, size_t* transferred)
{
    *transferred = 0;
    // This is also the answer after a start that failed, so that failure shows only in what the
    // start returned.
    if (!request->pending)
    {
        return true;
    }
    if (request->done_at_once)
    {
        request->pending = false;
        request->done_at_once = false;
        *transferred = request->done_moved;
        return true;
    }
    aiocb* block = control_block(request);
    const aiocb* list[1] = {block};
    int status;
    // A signal can end the suspend early, so the state is asked again until the read is no longer
    // in progress.
    while ((status = ::aio_error(block)) == EINPROGRESS)
    {
        ::aio_suspend(list, 1, nullptr);
    }
    // aio_return may be called once per read; clearing pending keeps a second finish from reaching
    // it.
    ssize_t moved = ::aio_return(block);
    request->pending = false;
    if (status != 0 || moved < 0)
    {
        return false;
    }
    *transferred = static_cast<size_t>(moved);
    return true;
}

} // namespace platform
