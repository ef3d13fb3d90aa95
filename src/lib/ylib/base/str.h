// Bounded string functions of the library: every one of them stays inside the destination's
// capacity (size counts the terminator) and always leaves it terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

// Copies at most size bytes of source, fills the rest with NUL and stores NUL at size - 1, so a
// longer source is cut to size - 1 characters. Answers destination.
char* str_copy(char* destination, const char* source, size_t size);

// Appends at most size - strlen(destination) - 1 bytes of source; NUL at size - 1. Answers
// destination.
char* str_append(char* destination, const char* source, size_t size);

// printf into at most size bytes, NUL at size - 1. Answers what the bounded formatter answered,
// or -1 when the text was cut (the text is then the cut form).
int str_format(char* destination, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int str_vformat(char* destination, size_t size, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
