// The disk backend of cfile: open, read, write, seek and close of disk files, and finding files
// on disk. Only location 0 is on disk; every operation given another location refuses.
//
// Files are opened with the "share read" rule of platform/file.h: while a file is open for
// writing, readers still get in, a second writer is refused.
//
// Records come from a fixed table of PC_MAX_FILES; when all are in use, opens answer null.
#pragma once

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
    int fd; // -1 when none
    uint32_t attributes;
    uint32_t state;
    uint32_t transfer_size;
    pc_file* next_free;
};

// Bytes per sector of the current drive (512 when unknown), known after pc_init.
extern uint32_t Sector_size;

// Builds the record table and asks for the sector size. Always true.
bool pc_init();

// Finds a file on disk: kind 0, location 0, the name as path, its size. Nothing is found for a
// location other than 0 or -1, a missing name, or a file of 4 GiB or more. A folder is found
// (it cannot be opened, though).
bool pc_find(cf_find_result* result, const char* name, int32_t location);

// Opens by the mode's first letter: "r" an existing file for reading, "a" for writing without
// emptying it (the file pointer at its end), anything else creates or empties it for writing.
// Null for another location, no free record, or a file the system refuses.
pc_file* pc_open(const char* path, const char* mode, int32_t location, bool async);

// Reads count bytes at the file pointer; answers the bytes read, 0 on failure or without a file.
// The position and wait serve the asynchronous path; a synchronous file ignores them.
uint32_t pc_read(pc_file* file, void* destination, uint32_t count, uint32_t position, bool wait);

// Writes count bytes at the file pointer; answers the bytes written, 0 for a null source, a count
// of 0, no file or a failure.
uint32_t pc_write(const void* source, uint32_t count, pc_file* file, uint32_t position);

// Moves the file pointer by a signed distance from the start (0), the pointer (1) or the end (2);
// false for a null record, another origin, or a position before the start.
bool pc_seek(pc_file* file, int64_t offset, int32_t origin, int32_t location);

// Closes and gives the record back; answers whether closing the file succeeded.
bool pc_close(pc_file* file, int32_t location);
