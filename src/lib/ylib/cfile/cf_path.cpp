// Path texts. Both separators count, since data paths come with backslashes.
#include "base/str.h"
#include "cfile/cfile.h"

#include <cstring>

namespace
{

// Answers a pointer into path itself, never null: "a\b/c.txt" gives "c.txt", a path without
// separators gives its start, and one ending in a separator gives the empty text at its end.
const char* after_last_separator(const char* path)
{
    const char* start = path;
    for (const char* p = path; *p != '\0'; ++p)
    {
        if (*p == '\\' || *p == '/')
        {
            start = p + 1;
        }
    }
    return start;
}

// The last "." that no separator follows, or null.
const char* extension_dot(const char* path)
{
    // Searching only the file name keeps directory dots out: "v1.2/readme" has no extension.
    const char* dot = std::strrchr(after_last_separator(path), '.');
    return dot;
}

// Cuts to size - 1 characters, so size must be at least 1. The move tolerates overlap, which lets
// a caller strip a path in place.
void copy_prefix(char* output, size_t size, const char* text, size_t length)
{
    size_t count = length < size - 1 ? length : size - 1;
    std::memmove(output, text, count);
    output[count] = '\0';
}

} // namespace

char* path_file_name(char* output, size_t size, const char* path)
{
    if (output == nullptr || size == 0)
    {
        return output;
    }
    str_copy(output, path != nullptr ? after_last_separator(path) : "", size);
    return output;
}

bool path_strip_extension(char* output, size_t size, const char* path)
{
    if (output == nullptr || size == 0 || path == nullptr || path[0] == '\0')
    {
        return false;
    }
    const char* dot = extension_dot(path);
    size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
    copy_prefix(output, size, path, length);
    return true;
}

bool path_set_extension(char* output, size_t size, const char* path, const char* extension)
{
    if (extension == nullptr || !path_strip_extension(output, size, path))
    {
        return false;
    }
    bool needs_dot = extension[0] != '.';
    // Counted before appending, so an extension is added whole or not at all: "a" with "dds" needs
    // 5 characters and a size of 6. On failure output already holds the stripped path.
    size_t total = std::strlen(output) + (needs_dot ? 1 : 0) + std::strlen(extension);
    if (total > size - 1)
    {
        return false;
    }
    if (needs_dot)
    {
        str_append(output, ".", size);
    }
    str_append(output, extension, size);
    return true;
}
