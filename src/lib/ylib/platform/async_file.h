// Overlapped, unbuffered reads: the transfer is started, the caller goes on working, and a
// later finish waits for it.
//
// An asynchronous file holds two descriptors: one opened for direct transfers (bypassing the
// page cache) where the file system allows that, and a buffered one. A transfer whose buffer,
// offset and length meet the file's direct-transfer alignment goes direct, any other buffered,
// so a caller never sees a refusal that only the alignment caused. Every file system accepts
// the buffered form (tmpfs, for one, refuses direct transfers altogether).
//
// One request carries one transfer at a time. A request must stay where it is while its
// transfer is outstanding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

struct async_file
{
    int direct_fd;         // -1 when the file system refuses direct transfers
    int buffered_fd;       // -1 when the file is not open
    uint32_t offset_align; // direct transfers: offsets and lengths are multiples of this
    uint32_t memory_align; // direct transfers: buffers start on a multiple of this
};

// Room for the system's request record; its layout stays inside this layer.
struct async_request
{
    alignas(16) unsigned char storage[256];
    bool pending;
    bool done_at_once; // served from the cache by the start itself
    size_t done_moved; // what that moved
};

// Opens an existing file for asynchronous reading; false when it cannot be opened.
bool async_file_open(const char* path, async_file* file);
// Closes both descriptors; false when the file was not open.
bool async_file_close(async_file* file);

// Whether a transfer may bypass the page cache. Direct transfers suit data read once; data that
// is read again and again (the blocks of a pack streamed by every run of a tool) comes faster
// from the cache, which a direct transfer would skip each time. A transfer through the cache
// whose bytes are all in the cache already is done at once on the calling thread: handing it to
// another thread would only add that thread's wake-up (long on a busy machine) to the wait.
enum class async_cache
{
    bypass_when_aligned,
    use,
};

// Starts reading count bytes at offset into destination. False when the system refused to start
// it (nothing is then outstanding).
bool async_read_start(const async_file* file, async_request* request, void* destination, size_t count,
                      uint64_t offset, async_cache cache = async_cache::bypass_when_aligned);

// Waits for the outstanding transfer. Answers false when it failed; transferred gets the bytes
// moved (fewer than asked at the end of the file). Without an outstanding transfer: true, 0.
bool async_read_finish(async_request* request, size_t* transferred);

} // namespace platform
