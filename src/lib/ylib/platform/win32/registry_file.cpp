#include "platform/registry_file.h"

#include "platform/win32/win32_handle.h"

#include <cstring>
#include <new>
#include <vector>

// On Windows the machine registry itself is read: no registry file is involved, so there is
// never a file problem to report. A 32-bit tool reads the 32-bit view of the keys (the system's
// redirection of a 32-bit program), a 64-bit one the 64-bit view, as any program of either kind.
namespace platform
{

struct registry_key
{
    HKEY key;
};

namespace
{

bool root_named(const char* root, HKEY* out)
{
    struct named_root
    {
        const char* name;
        HKEY key;
    };
    static const named_root roots[] = {
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {"HKCU", HKEY_CURRENT_USER},
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_USERS", HKEY_USERS},
    };
    for (const named_root& entry : roots)
    {
        if (root != nullptr && _stricmp(root, entry.name) == 0)
        {
            *out = entry.key;
            return true;
        }
    }
    return false;
}

} // namespace

const char* registry_file_path()
{
    return "HKEY_LOCAL_MACHINE";
}

const char* registry_file_problem()
{
    return "";
}

registry_key* registry_open_key(const char* root, const char* path)
{
    HKEY parent = nullptr;
    HKEY opened = nullptr;
    if (path == nullptr || !root_named(root, &parent) ||
        RegOpenKeyExA(parent, path, 0, KEY_READ, &opened) != ERROR_SUCCESS)
    {
        return nullptr;
    }
    registry_key* key = new (std::nothrow) registry_key{opened};
    if (key == nullptr)
    {
        RegCloseKey(opened);
    }
    return key;
}

bool registry_query_value(const registry_key* key, const char* name, void* output, uint32_t* size)
{
    if (key == nullptr || name == nullptr || size == nullptr)
    {
        return false;
    }
    // Asked for its length first, so that a value too large for the caller leaves the output
    // as it was (the system may write part of it before refusing).
    DWORD type = 0;
    DWORD length = 0;
    if (RegQueryValueExA(key->key, name, nullptr, &type, nullptr, &length) != ERROR_SUCCESS)
    {
        return false;
    }
    std::vector<BYTE> bytes(length + 1);
    DWORD read = length;
    if (RegQueryValueExA(key->key, name, nullptr, &type, bytes.data(), &read) != ERROR_SUCCESS)
    {
        return false;
    }
    // A string stored without its terminator is answered with one, as the registry file does.
    bool is_text = type == REG_SZ || type == REG_EXPAND_SZ;
    if (is_text && (read == 0 || bytes[read - 1] != '\0'))
    {
        bytes[read++] = '\0';
    }
    bool fits = read <= *size;
    *size = read;
    if (fits)
    {
        std::memcpy(output, bytes.data(), read);
    }
    return fits;
}

void registry_close_key(registry_key* key)
{
    if (key != nullptr)
    {
        RegCloseKey(key->key);
        delete key;
    }
}

} // namespace platform
