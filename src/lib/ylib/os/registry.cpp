/*
 * Reads settings below a base key kept in process-wide state. registry_set_root has to run first,
 * since the readers fail while Registry_root is null. Each read builds a key path, opens the key,
 * queries one value and closes the key again. The two string readers go through a local buffer and
 * differ in how they treat text that is too long for the caller.
 */
#include "os/registry.h"

#include "base/str.h"
#include "platform/registry_file.h"

#include <cstring>

namespace
{

constexpr size_t KEY_PATH_SIZE = 1024;
constexpr uint32_t STRING_BUFFER_SIZE = 1024;

const char* Registry_root = nullptr; // "HKEY_LOCAL_MACHINE" once registry_set_root ran
char Registry_base_path[KEY_PATH_SIZE];

bool starts_with_hkey(const char* text)
{
    return str_equal_nocase(text, "hkey", 4);
}

// False when the path would not fit its 1023 characters.
bool build_key_path(const char* subkey, char* path)
{
    if (subkey == nullptr)
    {
        return str_format(path, KEY_PATH_SIZE, "%s", Registry_base_path) >= 0;
    }
    // Tested before the base path is joined on: "hkeySoftware\Tools" reads "Software\Tools", still
    // under Registry_root.
    if (starts_with_hkey(subkey))
    {
        return str_format(path, KEY_PATH_SIZE, "%s", subkey + 4) >= 0;
    }
    return str_format(path, KEY_PATH_SIZE, "%s\\%s", Registry_base_path, subkey) >= 0;
}

} // namespace

int registry_set_root(const char* maker, const char* suite)
{
    str_format(Registry_base_path, sizeof Registry_base_path, "Software\\%s", maker != nullptr ? maker : "");
    if (suite != nullptr)
    {
        str_append(Registry_base_path, "\\", sizeof Registry_base_path);
        str_append(Registry_base_path, suite, sizeof Registry_base_path);
    }
    Registry_root = "HKEY_LOCAL_MACHINE";
    return 0;
}

int registry_read_value(const char* value_name, const char* subkey, uint32_t size, void* output)
{
    char path[KEY_PATH_SIZE];
    // Without a root even a complete "hkey" path fails, because the root is needed to open it.
    if (Registry_root == nullptr || value_name == nullptr || !build_key_path(subkey, path))
    {
        return -1;
    }
    platform::registry_key* key = platform::registry_open_key(Registry_root, path);
    if (key == nullptr)
    {
        return -1;
    }
    // Goes in as the room in output; whatever length the query leaves here is not passed on to the
    // caller.
    uint32_t length = size;
    bool found = platform::registry_query_value(key, value_name, output, &length);
    platform::registry_close_key(key);
    return found ? 0 : -1;
}

namespace
{

// Reads the value as text into buffer (STRING_BUFFER_SIZE bytes), always terminated.
bool read_text(const char* subkey, const char* value_name, char* buffer)
{
    if (registry_read_value(value_name, subkey, STRING_BUFFER_SIZE, buffer) != 0)
    {
        return false;
    }
    // A value that fills all 1024 bytes may lack a terminator, so its last byte is given up for
    // one.
    buffer[STRING_BUFFER_SIZE - 1] = '\0';
    return true;
}

} // namespace

// On failure output is left untouched, so a default placed there beforehand survives.
int registry_read_string_n(const char* subkey, const char* value_name, char* output, size_t output_size)
{
    char buffer[STRING_BUFFER_SIZE] = {};
    if (output == nullptr || output_size == 0 || !read_text(subkey, value_name, buffer))
    {
        return -1;
    }
    str_copy(output, buffer, output_size);
    return 0;
}

int registry_read_string_checked(const char* subkey, const char* value_name, char* output, size_t output_size)
{
    char buffer[STRING_BUFFER_SIZE] = {};
    if (output == nullptr || output_size == 0)
    {
        return -1;
    }
    // Cleared before the read, so each later failure leaves an empty string.
    output[0] = '\0';
    // The terminator needs room too: with output_size 8, seven characters fit and eight fail.
    if (!read_text(subkey, value_name, buffer) || std::strlen(buffer) >= output_size)
    {
        return -1;
    }
    str_copy(output, buffer, output_size);
    return 0;
}
