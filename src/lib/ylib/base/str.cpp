/*
 * Copies, appends, formats, trims, folds and matches NUL-terminated texts, without any state
 * between calls. The writers that take a size return early when it is 0, because they would
 * otherwise store a terminator at size - 1. Case folding goes through lower, which changes A-Z
 * only and ignores the locale. No pointer is tested for null, so callers must pass real texts.
 */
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
    // strncpy leaves no terminator when source has size or more characters.
    destination[size - 1] = '\0';
    return destination;
}

char* str_append(char* destination, const char* source, size_t size)
{
    if (size == 0)
    {
        return destination;
    }
    // Bounded, so a destination without a terminator is not read past its end.
    size_t length = strnlen(destination, size);
    if (length + 1 < size)
    {
        // strncat adds its own terminator, hence the - 1: with size 8 and "abcde" present, at most
        // 2 bytes are added.
        std::strncat(destination, source, size - length - 1);
    }
    destination[size - 1] = '\0';
    return destination;
}

// Uses up args; a caller that needs them again must take a va_copy first.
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

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void str_trim_copy(char* destination, const char* source)
{
    while (is_blank(*source))
    {
        ++source;
    }
    size_t length = std::strlen(source);
    while (length > 0 && is_blank(source[length - 1]))
    {
        --length;
    }
    // memmove allows overlap, so a text can be trimmed in place.
    std::memmove(destination, source, length);
    destination[length] = '\0';
}

void str_lower(char* text)
{
    for (; *text != '\0'; ++text)
    {
        *text = lower(*text);
    }
}

void str_lower_copy(char* destination, size_t size, const char* source)
{
    if (size == 0)
    {
        return;
    }
    size_t length = strnlen(source, size - 1);
    for (size_t i = 0; i < length; ++i)
    {
        destination[i] = lower(source[i]);
    }
    destination[length] = '\0';
}

void str_replace_char(char* text, char from, char to)
{
    for (; *text != '\0'; ++text)
    {
        if (*text == from)
        {
            *text = to;
        }
    }
}

bool str_equal_nocase(const char* a, const char* b, size_t max_chars)
{
    for (size_t i = 0; i < max_chars; ++i)
    {
        if (lower(a[i]) != lower(b[i]))
        {
            return false;
        }
        // Both bytes are equal here, so b ends at this position too.
        if (a[i] == '\0')
        {
            return true;
        }
    }
    return true;
}

// Walks the text once and remembers only the latest star; a mismatch after it lets that star take
// one more byte.
bool wildcard_match(const char* text, const char* pattern, bool ignore_case)
{
    size_t i = 0;
    size_t j = 0;
    size_t run = 0; // bytes matched since the last star
    bool star = false;
    while (text[i] != '\0')
    {
        if (pattern[j] == '*')
        {
            while (pattern[j] == '*')
            {
                ++j;
            }
            if (pattern[j] == '\0')
            {
                return true; // a trailing star takes the rest
            }
            star = true;
            run = 0;
        }
        char t = text[i];
        char p = pattern[j];
        if (p != '\0' && (t == p || p == '?' || (ignore_case && lower(t) == lower(p))))
        {
            ++j;
            if (star)
            {
                ++run;
            }
        }
        else if (!star)
        {
            return false;
        }
        else
        {
            // Retry the part after the star one byte further on.
            i -= run;
            // For "aab" and "*ab", the first a matches and then a meets b: i goes back from 1 to 0
            // and j from 2 to 1. The ++i below then restarts at the second a, and "ab" matches.
            j -= run;
            run = 0;
        }
        ++i;
    }
    // The text is used up, so remaining stars match the empty run.
    while (pattern[j] == '*')
    {
        ++j;
    }
    return pattern[j] == '\0';
}

bool wildcard_match(const char* text, const char* pattern)
{
    return wildcard_match(text, pattern, false);
}
