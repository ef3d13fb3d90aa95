// The disk backend of cfile: open, read, write, seek and close of disk files, and finding files
// on disk. Only location 0 is on disk; every operation given another location refuses.
//
// Files are opened with the "share read" rule of platform/file.h: while a file is open for
// writing, readers still get in, a second writer is refused.
//
// Records come from a fixed table of PC_MAX_FILES; when all are in use, opens answer null.
#pragma once

#include "platform/async_file.h"

#include <cstdint>

struct cf_find_result;

constexpr uint32_t PC_MAX_FILES = 348;

// CreateFile-style attributes the record remembers: a synchronous file, or an overlapped
// unbuffered one for the asynchronous path.
constexpr uint32_t PC_ATTRIBUTES_NORMAL = 128;
constexpr uint32_t PC_ATTRIBUTES_ASYNC = 0x60000000;

// pc_file::state
constexpr uint32_t PC_STATE_ASYNC = 1;
constexpr uint32_t PC_STATE_PENDING = 2; // an overlapped transfer is outstanding
constexpr uint32_t PC_STATE_FAILED = 32; // an overlapped transfer failed

struct pc_file
{
    int fd; // -1 when none; an asynchronous file's buffered descriptor
    uint32_t attributes;
    uint32_t state;
    uint32_t transfer_size;
    pc_file* next_free;
    // The asynchronous form: its descriptors, the outstanding transfer and where it reads.
    platform::async_file async;
    platform::async_request request;
    uint32_t transfer_offset;
};

// Overlapped transfers move at most this much at once; compressed streaming reads in blocks
// of this size.
constexpr uint32_t PC_ASYNC_BLOCK_SIZE = 131072;

// Bytes per sector of the current drive (512 when unknown), the unit of asynchronous transfers.
// Asking the device takes a tenth of a millisecond, so it is asked at the first asynchronous
// open rather than at every start of a tool that never reads asynchronously.
extern uint32_t Sector_size;

// Builds the record table. Always true.
bool pc_init();

// Finds a file on disk: kind 0, location 0, the name as path, its size. Nothing is found for a
// location other than 0 or -1, a missing name, or a file of 4 GiB or more. A folder is found
// (it cannot be opened, though).
bool pc_find(cf_find_result* result, const char* name, int32_t location);

// pc_find, and the file opened for synchronous reading on the way: one open instead of a look-up
// by name and then an open, which is most of what reading a small file costs. *file receives
// the record, or null when the file is found but cannot be opened (pc_find's answer then
// stands, and the open that follows fails as it would have).
bool pc_find_open(cf_find_result* result, const char* name, int32_t location, pc_file** file);

// Opens by the mode's first letter: "r" an existing file for reading, "a" for writing without
// emptying it (the file pointer at its end), anything else creates or empties it for writing.
// Null for another location, no free record, or a file the system refuses. An asynchronous
// file is opened for overlapped, unbuffered reading; asynchronous writing is not offered (null).
pc_file* pc_open(const char* path, const char* mode, int32_t location, bool async);

// Reads count bytes at the file pointer; answers the bytes read, 0 on failure or without a file.
// The position and wait serve the asynchronous path; a synchronous file ignores them.
//
// An asynchronous file reads at the position, which must be a multiple of Sector_size, into a
// 4-byte aligned destination (else 0):
//   wait  | what happens                                                  | answer
//   false | one overlapped read of the whole sectors that fit in count    | count (data valid
//         | starts and is left outstanding; the rest of count is read     | after pc_wait)
//         | through a bounce buffer and waited for                        |
//   true  | 131072-byte overlapped reads one after the other, then the    | count
//         | rest through the bounce buffer                                |
//   any   | a transfer failed (state PC_STATE_FAILED, which stays)        | 0
uint32_t pc_read(pc_file* file, void* destination, uint32_t count, uint32_t position, bool wait);

// Completes the outstanding overlapped transfer, if any; a failure sets PC_STATE_FAILED.
void pc_wait(pc_file* file);

// Streams a compressed (zlib) block of compressed_size bytes at position of an asynchronous
// file and decompresses it. The data moves in 131072-byte blocks, and the reads of the next
// blocks (up to four buffers' worth) are under way while one block is decompressed, so a slow
// read now and then does not stall the decompression. The first skip bytes of the output are
// dropped; the next room bytes go to destination. Answers the bytes placed there: fewer when the
// data ends early or is corrupt or a read fails (the record is then marked failed), 0 when no
// decompressor is free (reported).
uint32_t pc_read_compressed(void* destination, uint32_t compressed_size, pc_file* file, uint32_t position,
                            uint32_t room, uint32_t skip = 0);

// Writes count bytes at the file pointer; answers the bytes written, 0 for a null source, a count
// of 0, no file or a failure.
uint32_t pc_write(const void* source, uint32_t count, pc_file* file, uint32_t position);

// Moves the file pointer by a signed distance from the start (0), the pointer (1) or the end (2);
// false for a null record, another origin, or a position before the start.
bool pc_seek(pc_file* file, int64_t offset, int32_t origin, int32_t location);

// Closes and gives the record back; answers whether closing the file succeeded.
bool pc_close(pc_file* file, int32_t location);
