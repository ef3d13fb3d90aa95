// Files and folders on disk.
//
// Names arrive in the Windows style of the data ("data\\tables\\car.xtbl"). Every function here
// turns each backslash into a slash for the system call only; the caller's text is left as it
// was. Relative names resolve against the current directory.
//
// Sharing: a file opened for writing holds an exclusive advisory lock for as long as it is open,
// so a second writer (in this process or another) is refused, while readers are never refused.
// That is the "share read" rule the file layer relies on: a tool may read a file that another
// tool is still writing, but two writers never interleave.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

struct file_attributes
{
    bool is_directory;
    bool is_regular;     // false for a folder, a device, a pipe or a socket
    uint64_t size;       // bytes; 0 for a directory
    uint64_t write_time; // 100-nanosecond units since 1601-01-01 (the Windows file time)
};

// True when something exists under the name (a file or a directory); fills attributes.
bool file_get_attributes(const char* path, file_attributes* attributes);

enum class file_access
{
    read,
    write,
};

enum class file_creation
{
    open_existing, // fail when the file is missing
    open_always,   // create when missing, keep the contents otherwise
    create_always, // create when missing, empty it otherwise
};

// Answers a descriptor, or -1 when the file cannot be opened: missing (open_existing), a
// directory, a missing folder, no permission, or (writers only) another writer holds it. A
// reader of an existing file is only ever given a regular file (the rule of platform/input_file.h):
// a device, pipe or socket is refused (EINVAL) without waiting, so a named pipe without a writer
// cannot block the open and /dev/zero is never read.
// Writers never empty a file another writer holds.
int file_open(const char* path, file_access access, file_creation creation);

// Reads up to count bytes at the file pointer; answers the bytes read (fewer only at the end of
// the file) or -1 on failure.
int64_t file_read(int fd, void* destination, size_t count);

// Writes count bytes at the file pointer; answers the bytes written or -1 on failure.
int64_t file_write(int fd, const void* source, size_t count);

enum class seek_origin
{
    begin,
    current,
    end,
};

// Moves the file pointer by a signed distance from the origin; false when the system refuses
// (a position before the start, a bad descriptor). The new position goes to new_position when
// that is not null.
bool file_seek(int fd, int64_t distance, seek_origin origin, uint64_t* new_position);

// Releases the lock of a writer and closes; false when the descriptor was not open.
bool file_close(int fd);

// Creates one folder level; true when it was created or a folder of that name is already there.
bool make_directory(const char* path);

// Creates every missing level of a folder path, from the first that is missing down to the last
// (slashes, backslashes and repeated separators all separate levels); true when the whole path
// is a folder afterwards. An empty path is the current folder: true. On false, *error (when error
// is not null) holds the system's reason (an errno value) for the first level that could not be
// made, such as EACCES, or for the path not being a folder (ENOTDIR, ENAMETOOLONG).
bool make_directory_levels(const char* path, int* error = nullptr);

// Changes the current directory of the process.
bool change_directory(const char* path);

// Removes a file (a link itself, never what it points to); false when nothing was removed.
bool file_delete(const char* path);

// Bytes per sector of the file system holding the current directory; 512 when unknown.
uint32_t sector_size();

} // namespace platform
