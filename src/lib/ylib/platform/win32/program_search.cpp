#include "platform/program_search.h"

#include "platform/system_path.h"
#include "platform/win32/win32_handle.h"

#include <cstdlib>
#include <cstring>

namespace platform
{

bool regular_file_exists(const char* path)
{
    system_path name(path);
    DWORD attributes =
        name.ok() && !name.empty() ? GetFileAttributesA(name.c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool search_path(const char* name, char* out, size_t size)
{
    if (name == nullptr || name[0] == '\0' || std::strpbrk(name, "/\\:") != nullptr || size == 0)
    {
        return false;
    }
    // The folders of PATH only, in order (not the tool's own folder or the current one first,
    // which the system's default order would add).
    const char* path = std::getenv("PATH");
    char found[MAX_PATH];
    DWORD length = path != nullptr ? SearchPathA(path, name, nullptr, sizeof found, found, nullptr) : 0;
    if (length == 0 || length >= sizeof found || length >= size || !regular_file_exists(found))
    {
        return false;
    }
    std::memcpy(out, found, length + 1);
    return true;
}

bool interactive_session()
{
    // A service or a scheduled build runs in a window station of its own; only the interactive
    // one ("WinSta0") has a desktop someone looks at.
    char name[256] = {};
    DWORD needed = 0;
    HWINSTA station = GetProcessWindowStation();
    if (station == nullptr || !GetUserObjectInformationA(station, UOI_NAME, name, sizeof name - 1, &needed) ||
        name[0] == '\0')
    {
        return true;
    }
    return _stricmp(name, "winsta0") == 0;
}

} // namespace platform
