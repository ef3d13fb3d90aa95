// Finding programs and scripts: the search path, and folders given Windows-style.
#pragma once

#include <cstddef>

namespace platform
{

// Looks for a file of that name in each folder of PATH, in order. On success the full path
// (at most size - 1 characters) is in out. A name that holds a folder separator is not looked
// up on PATH.
bool search_path(const char* name, char* out, size_t size);

// True when the path (backslashes taken as folder separators) names an existing regular file.
bool regular_file_exists(const char* path);

// True when this process runs in an interactive session: a terminal on one of the standard
// streams, or a display to open windows on. Viewers are only started from such a session.
bool interactive_session();

} // namespace platform
