#include "base/str.h"

#include <cstdio>
#include <cstring>

char* str_copy(char* destination, const char* source, size_t size)
{
    if (size == 0)
    {
        return destination;
    }
    std::strncpy(destination, source, size);
    destination[size - 1] = '\0';
    return destination;
}

char* str_append(char* destination, const char* source, size_t size)
{
    if (size == 0)
    {
        return destination;
    }
    size_t length = strnlen(destination, size);
    if (length + 1 < size)
    {
        std::strncat(destination, source, size - length - 1);
    }
    destination[size - 1] = '\0';
    return destination;
}

int str_vformat(char* destination, size_t size, const char* format, va_list args)
{
    if (size == 0)
    {
        return -1;
    }
    int count = std::vsnprintf(destination, size, format, args);
    destination[size - 1] = '\0';
    // The Windows bounded formatter answers -1 when the text does not fit; callers test for it.
    if (count < 0 || static_cast<size_t>(count) >= size)
    {
        return -1;
    }
    return count;
}

int str_format(char* destination, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = str_vformat(destination, size, format, args);
    va_end(args);
    return count;
}
