// Machine-wide settings of the tool suite, read from the registry (platform/registry_file.h).
//
// A suite keeps its values under HKEY_LOCAL_MACHINE\Software\<maker>\<suite>. Set that base key
// once with registry_set_root; the readers then take a subkey that says where to look:
// | subkey                         | key read                                                  |
// |--------------------------------|-----------------------------------------------------------|
// | null                           | the base key                                              |
// | starting with "hkey" (any case)| a complete key path: the subkey from its fifth character  |
// | anything else                  | the base key, a backslash, the subkey                     |
// All readers answer 0 on success and -1 on failure (no key, no value, too large, or no root
// set yet). Process-wide state, main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

// The base key becomes "Software\\" + maker, then "\\" + suite when a suite is given; the root
// becomes HKEY_LOCAL_MACHINE. Always answers 0.
int registry_set_root(const char* maker, const char* suite);

// The raw bytes of a value of any type, at most size of them; -1 when the value is larger.
int registry_read_value(const char* value_name, const char* subkey, uint32_t size, void* output);

// A value read through a 1024-byte buffer, copied with a bounded copy (at most output_size - 1
// characters and a terminator). A value larger than 1024 bytes fails.
int registry_read_string_n(const char* subkey, const char* value_name, char* output, size_t output_size);

// The same into a character array, whose size the compiler knows; a value that does not fit the
// array whole fails (-1) and leaves the array empty, instead of coming back cut.
int registry_read_string_checked(const char* subkey, const char* value_name, char* output,
                                 size_t output_size);

template <size_t N>
int registry_read_string(const char* subkey, const char* value_name, char (&output)[N])
{
    return registry_read_string_checked(subkey, value_name, output, N);
}
