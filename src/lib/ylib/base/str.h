// Bounded string functions of the library: every one of them stays inside the destination's
// capacity (size counts the terminator) and always leaves it terminated.
#pragma once

#include "base/printf_format.h"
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
int str_format(char* destination, size_t size, const char* format, ...) Y_PRINTF_FORMAT(3, 4);
int str_vformat(char* destination, size_t size, const char* format, va_list args) Y_PRINTF_FORMAT(3, 0);

// Copies source without its leading and trailing blanks (space, tab, line feed, carriage
// return); blanks only give the empty string. The destination must hold the source (it is
// the one unbounded function here).
void str_trim_copy(char* destination, const char* source);

// Lower-cases A-Z in place; every other byte stays.
void str_lower(char* text);

// Copies min(size - 1, strlen(source)) bytes lower-cased and terminates.
void str_lower_copy(char* destination, size_t size, const char* source);

// Replaces every byte equal to from by to.
void str_replace_char(char* text, char from, char to);

// True when the texts are equal with A-Z and a-z taken as the same, comparing at most
// max_chars bytes.
bool str_equal_nocase(const char* a, const char* b, size_t max_chars = static_cast<size_t>(-1));

// '*' matches any run of bytes (also an empty one), '?' any one byte; the pattern must cover
// the whole text. The two-argument form compares with case.
//
// | text    | pattern | ignore case | answer |
// |---------|---------|-------------|--------|
// | abcde   | a*de    | no          | true   |
// | abcde   | ab?d    | no          | false  |
// | ABC     | a*      | yes         | true   |
// | (empty) | **      | no          | true   |
bool wildcard_match(const char* text, const char* pattern, bool ignore_case);
bool wildcard_match(const char* text, const char* pattern);
