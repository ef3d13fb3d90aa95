// cfile: the library's file layer. Every file of the tools goes through it.
//
// Where a read finds its file: the search list
// ---------------------------------------------
// A name opened for reading is looked up in an ordered list of search locations; each entry is
// (kind, location number, enabled). The first entry that finds the file wins, and the handle
// reads through the backend of that kind. Writes never search: "w" and "a" always open on disk.
//
//     cf_init(nullptr, nullptr, nullptr, true);            // list: (standard, 0)
//     cf_add_search_location(CF_KIND_PACKFILE, 0, true);   // list: (packfile, 0) (standard, 0)
//     cf_add_search_location(CF_KIND_YDIR, 0, false);      // list: (packfile, 0) (standard, 0) (ydir, 0)
//     cf_add_search_location(CF_KIND_STANDARD, 0, true);   // already listed: moved to the front
//                                                          // list: (standard, 0) (packfile, 0) (ydir, 0)
//
//     cf_open("data\\tables\\car.xtbl", "rb", 0, false, -1)
//         1. standard, 0: the disk, "data/tables/car.xtbl" against the current directory
//         2. packfile, 0: mounted packfiles of type mask 8 that hold an entry of that name
//         3. ydir, 0:     the restored virtual directories, which map the name to a disk path
//     cf_open("car.xtbl", "rb", 0, false, 1)
//         only entries numbered 1 are asked; none is listed, so the open answers null
//     cf_open("out\\car.cvtf_pc", "wb", 0, false, -1)
//         no search: the disk file is created (or emptied) at the default location
//
// The disk only answers for location 0 (and -1, which means the default location, 0). The tool
// registers nothing beyond the standard entry that cf_init adds.
//
// Failures are answers: null, 0 or false, and the handle's error state. Nothing here logs.
//
// Byte order: cf_set_target_platform picks the platform the data is written for; cf_write_u32
// and the cf_swap_* functions give numbers that platform's byte order. They are the only place
// where byte order is decided.
#pragma once

#include "base/printf_format.h"
#include <cstddef>
#include <cstdint>

// Search-location kinds, also the find_kind of a handle.
constexpr int32_t CF_KIND_NONE = -1;
constexpr int32_t CF_KIND_STANDARD = 0;
constexpr int32_t CF_KIND_PACKFILE = 1;
constexpr int32_t CF_KIND_YDIR = 2;

// Backends of an open handle.
constexpr int32_t CF_BACKEND_NONE = -1;
constexpr int32_t CF_BACKEND_DISK = 0;
constexpr int32_t CF_BACKEND_PACKFILE = 1;
constexpr int32_t CF_BACKEND_MEMORY = 2;

// cf_handle::mode
constexpr uint32_t CF_MODE_CLOSED = 0;
constexpr uint32_t CF_MODE_READ = 1;
constexpr uint32_t CF_MODE_WRITE = 2;

// cf_handle::error; cf_error answers CF_ERROR_NO_HANDLE for a null handle.
constexpr uint32_t CF_ERROR_NONE = 0;
constexpr uint32_t CF_ERROR_READ = 1; // a read failed or the end of the file was reached
constexpr uint32_t CF_ERROR_WRITE = 2;
constexpr uint32_t CF_ERROR_NO_HANDLE = 3;

// cf_handle::flags
constexpr uint32_t CF_FLAG_ASYNC = 1;
constexpr uint32_t CF_FLAG_SWAP = 4;          // the handle's platform differs in byte order from "pc"
constexpr uint32_t CF_FLAG_CALLER_BLOCK = 16; // memory file over the caller's block: never freed or grown

// The location of packfile data already in memory: such entries open as memory files.
constexpr int32_t CF_MEMORY_LOCATION = 6;

constexpr uint32_t CF_MAX_SEARCH_LOCATIONS = 16;
constexpr size_t CF_NAME_SIZE = 65;       // file-name part, 64 characters
constexpr size_t CF_PATH_SIZE = 259;      // path as found
constexpr size_t CF_FIND_PATH_SIZE = 256; // path of a find result, 255 characters

// One open file. Handles live in a fixed table built by cf_init; callers only hold pointers.
struct cf_handle
{
    char name[CF_NAME_SIZE];
    char path[CF_PATH_SIZE];
    int32_t find_kind;
    int32_t backend;
    void* backend_data; // pc_file, packfile entry reader or cf_memory_handle
    int32_t location;
    uint32_t mode;
    uint32_t error;
    uint32_t position;
    uint32_t size;     // for writing: the largest position reached
    uint32_t capacity; // memory file being written; 0xFFFFFFFF otherwise
    uint32_t flags;
    cf_handle* list_next; // free or used list of the table
    cf_handle* list_prev;
};

struct cf_memory_stream;

// The backend record of a memory file.
struct cf_memory_handle
{
    uint8_t* data;
    uint32_t size; // uncompressed length
    bool compressed;
    uint32_t compressed_size;
    cf_memory_stream* stream; // a compressed file's decompression, from its first read on
    cf_memory_handle* list_next;
    cf_memory_handle* list_prev;
};

struct packfile_entry;

// What a search found.
struct cf_find_result
{
    int32_t kind;     // CF_KIND_*, CF_KIND_NONE when nothing was found
    int32_t location; // -1 when nothing was found
    char path[CF_FIND_PATH_SIZE];
    uint32_t size;
    const packfile_entry* entry; // packfile results only
};

struct ydir_settings;
struct packfile_pool_settings;

// ---------------------------------------------------------------------------------------------
// Start and stop

// Builds the handle tables (cfile_max_files entries of the library settings), starts the disk
// backend, registers (standard, default location) and starts the virtual directories (restoring
// "ydir_pc" when virtual directories are wanted).
//   | already started                   | true, nothing changes |
//   | a table block cannot be allocated | false                 |
//   | the disk backend or ydir fails    | false                 |
// The third argument is not read.
bool cf_init(const ydir_settings* ydir, const packfile_pool_settings* packfile_pools, const void* unused,
             bool want_ydir);

// Shuts the packfile layer down, gives back every handle and memory handle (disk files still open
// are not closed), frees the tables. Every open answers null afterwards.
void cf_shutdown();

bool cf_initialized();

// ---------------------------------------------------------------------------------------------
// Opening and closing

// Opens a file by name. The mode is "r", "w" or "a", then "t" or "b" (the same: no line-end
// translation ever), then optionally "e" (accepted, no effect).
//   | mode        | finds the file by                     | null when                          |
//   | "r?"        | the search list, from the location on | not found; backend refuses         |
//   | "w?"        | nothing: disk, emptied or created     | cannot be created (folder, lock)   |
//   | "a?"        | the disk, to learn the length          | cannot be opened                   |
//   | any         |                                       | null/empty name, bad mode, not     |
//   |             |                                       | started, all handles in use        |
// location -1 means any location for reads, the default location for writes.
// While cf_sync_access_locked() is set, a synchronous open is a fatal misuse.
cf_handle* cf_open(const char* name, const char* mode, int32_t platform, bool async, int32_t location);

// Opens a block of memory as a file. data null: the library allocates size bytes (and grows them
// as a written file passes its capacity); otherwise the caller's block is used and never grown or
// freed. A mode containing "r" reads size bytes; any other mode writes from position 0 with
// capacity size. The name defaults to "mem mapped file". Null when no handle is left or the block
// cannot be allocated.
cf_handle* cf_open_memory(void* data, uint32_t size, const char* mode, int32_t platform, const char* name);
// The block of a memory file (it moves when a written file grows); null for other handles.
const uint8_t* cf_memory_data(const cf_handle* handle);

// Closes and gives the handle back.
//   | null handle                                 | false                              |
//   | disk / packfile entry                       | what closing the backend answered  |
//   | memory                                      | true; the library's block is freed |
bool cf_close(cf_handle* handle);

// ---------------------------------------------------------------------------------------------
// Reading, writing, moving

// Reads count bytes at the position.
//   | null destination or handle, error already set | 0, nothing changes                |
//   | handle not open for reading                   | 0, error = CF_ERROR_READ          |
//   | count 0                                       | 0                                 |
//   | position at or past the size                  | 0, error = CF_ERROR_READ          |
//   | fewer bytes left than count                   | the bytes left, error = READ      |
//   | the backend delivers less                     | what it delivered, error = READ   |
// wait only matters for asynchronous reads.
uint32_t cf_read(void* destination, uint32_t count, cf_handle* handle, bool wait = true);

// Writes count bytes at the position; the size follows the largest position reached.
//   | count 0, null source or handle, error set | 0                           |
//   | handle not open for writing               | 0, error = CF_ERROR_WRITE   |
//   | the backend writes less                   | what it wrote, error = WRITE|
uint32_t cf_write(const void* source, uint32_t count, cf_handle* handle);

// The value as 4 bytes in the target platform's byte order; answers what cf_write answered.
uint32_t cf_write_u32(uint32_t value, cf_handle* handle);
// The same in the byte order of the platform the handle was opened with; answers "no error".
bool cf_write_u32_file_order(uint32_t value, cf_handle* handle);
// count values, each as cf_write_u32 writes it; answers the bytes written (0 for null values).
uint32_t cf_write_u32_array(const uint32_t* values, uint32_t count, cf_handle* handle);
// The text and its terminator; false (nothing written) for a null text or handle.
bool cf_write_string(const char* text, cf_handle* handle);
// The text without its terminator; false (nothing written) for a null text or handle.
bool cf_write_text(const char* text, cf_handle* handle);
// The formatted text (at most 15999 characters), no terminator; false for a null handle.
bool cf_printf(cf_handle* handle, const char* format, ...) Y_PRINTF_FORMAT(2, 3);

// Zero bytes up to the next multiple of alignment (above 0); answers their number, whether or not
// the writes succeeded. A null handle counts as position 0.
uint32_t cf_align(uint32_t alignment, cf_handle* handle);

// Moves the position to offset from the start (origin 0), the position (1) or the size (2).
//   | null handle, negative result, origin not 0-2       | false |
//   | past the size of a file open for reading           | false |
//   | position unchanged                                 | true  |
//   | backend refuses                                    | false |
bool cf_seek(cf_handle* handle, int32_t offset, int32_t origin);

uint32_t cf_size(const cf_handle* handle);  // 0 for null
uint32_t cf_tell(const cf_handle* handle);  // 0 for null
bool cf_eof(const cf_handle* handle);       // position at or past the size; true for null
uint32_t cf_error(const cf_handle* handle); // CF_ERROR_NO_HANDLE for null

// ---------------------------------------------------------------------------------------------
// Searching

// Walks the search list (see the top of this file). location -1 matches every entry. e_flag is
// passed on and changes nothing.
bool cf_find_file(cf_find_result* result, const char* name, bool e_flag, int32_t location);
bool cf_exists(const char* name);

// Adds (kind, location) first or last; an entry already listed is moved to the front when asked.
// False when 16 entries are listed already.
bool cf_add_search_location(int32_t kind, int32_t location, bool to_front);

// The three finders of the search list, one per kind.
bool cf_find_file_io_standard(cf_find_result* result, const char* name, int32_t location, bool e_flag);
bool cf_find_file_io_packfile(cf_find_result* result, const char* name, int32_t location, bool e_flag);
bool cf_find_file_io_ydir(cf_find_result* result, const char* name, int32_t location, bool e_flag);

// ---------------------------------------------------------------------------------------------
// Target platform and byte order (platforms 0 "pc", 1 "ps2", 2 "ps3", 3 "xbox", 4 "xbox2";
// 2 and 4 are big-endian)

void cf_set_target_platform(int32_t platform);
int32_t cf_get_target_platform();
// True when numbers for that platform are stored in the other byte order than for "pc".
bool cf_platform_swaps(int32_t platform);

// Reverse the bytes in place while the target platform swaps; nothing otherwise.
void cf_swap_u16(void* value);
void cf_swap_u32(void* value);
void cf_swap_float(void* value);
void cf_swap_vector4(void* values); // four consecutive 32-bit floats

// While set, synchronous opens are a fatal misuse; the console lifts it around its own reads.
void cf_set_sync_access_locked(bool locked);
bool cf_sync_access_locked();

// ---------------------------------------------------------------------------------------------
// Paths (both separators count)

// The part after the last backslash or slash (the whole path without either), cut to size - 1.
char* path_file_name(char* output, size_t size, const char* path);
// What stands before the last "." that no separator follows (the whole path otherwise), cut to
// size - 1. False only for a null or empty argument.
bool path_strip_extension(char* output, size_t size, const char* path);
// The stem, a "." (unless the extension brings one) and the extension. False when that does not
// fit in size - 1 characters; the output then holds the stem.
bool path_set_extension(char* output, size_t size, const char* path, const char* extension);

// Creates one folder level; true when it was created or is already there.
bool create_directory(const char* path);
