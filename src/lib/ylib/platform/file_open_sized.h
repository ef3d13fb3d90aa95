// Opening a file to read it and learning its length in one step: the open and one status query
// of the descriptor, no look-up by name beforehand. For readers of many small files, where
// every further system call is a noticeable part of the read.
//
// The rules are those of file_open for reading (platform/file.h): Windows-style names are
// fine, only a regular file opens (a folder, a device or a named pipe is refused, and opening a
// pipe never waits for a writer), and the descriptor reads blocking as usual. Close it with
// file_close.
#pragma once

#include <cstdint>

namespace platform
{

// The descriptor and the file's length, or -1 when the file is missing or refused.
int file_open_sized(const char* path, uint64_t* size);

// The same, and on -1 `missing` tells whether nothing is at the path (rather than something
// that was refused), so that a caller need not look the name up again to learn it.
int file_open_sized(const char* path, uint64_t* size, bool* missing);

} // namespace platform
