#include "platform/file.h"

#include "platform/input_file.h"
#include "platform/system_path.h"
#include "platform/win32/win32_handle.h"

#include <string>

namespace platform
{
namespace
{

DWORD creation_disposition(file_creation creation)
{
    switch (creation)
    {
    case file_creation::open_existing:
        return OPEN_EXISTING;
    case file_creation::open_always:
        return OPEN_ALWAYS;
    case file_creation::create_always:
        break;
    }
    // Emptied only after the open, once the share mode has let this writer in: a refused
    // second writer must leave the first writer's bytes alone.
    return OPEN_ALWAYS;
}

bool read_attributes(const char* name, WIN32_FILE_ATTRIBUTE_DATA* data)
{
    return GetFileAttributesExA(name, GetFileExInfoStandard, data) != 0;
}

bool is_folder(const char* name)
{
    DWORD attributes = GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool file_get_attributes(const char* path, file_attributes* attributes)
{
    system_path name(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!name.ok() || name.empty() || !read_attributes(name.c_str(), &data))
    {
        return false;
    }
    attributes->is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    attributes->is_regular =
        !attributes->is_directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    attributes->size =
        attributes->is_directory ? 0 : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    attributes->write_time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime;
    return true;
}

int file_open(const char* path, file_access access, file_creation creation)
{
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return -1;
    }
    if (access == file_access::read && creation == file_creation::open_existing)
    {
        uint64_t size = 0;
        input_problem problem = input_problem::none;
        return input_file_open(name.c_str(), UINT64_MAX, &size, &problem);
    }
    // A folder is no file, for readers and writers alike.
    if (is_folder(name.c_str()))
    {
        errno = EISDIR;
        return -1;
    }
    // A writer shares reading only, so a second writer is refused by the system itself; a
    // reader shares everything. The read-only attribute refuses writers (ERROR_ACCESS_DENIED).
    DWORD desired = access == file_access::read ? GENERIC_READ : GENERIC_WRITE;
    DWORD share = access == file_access::read ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                              : FILE_SHARE_READ;
    HANDLE file = CreateFileA(name.c_str(), desired, share, nullptr, creation_disposition(creation),
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        win32::set_errno_from_last_error();
        return -1;
    }
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (access == file_access::write && creation == file_creation::create_always && !SetEndOfFile(file)))
    {
        CloseHandle(file);
        errno = EINVAL;
        return -1;
    }
    return win32::from_handle(file);
}

int64_t file_read(int fd, void* destination, size_t count)
{
    char* out = static_cast<char*>(destination);
    size_t done = 0;
    while (done < count)
    {
        DWORD chunk = count - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count - done);
        DWORD got = 0;
        if (!ReadFile(win32::to_handle(fd), out + done, chunk, &got, nullptr))
        {
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF)
            {
                break;
            }
            win32::set_errno_from_last_error();
            return -1;
        }
        if (got == 0)
        {
            break;
        }
        done += got;
    }
    return static_cast<int64_t>(done);
}

int64_t file_write(int fd, const void* source, size_t count)
{
    const char* in = static_cast<const char*>(source);
    size_t done = 0;
    while (done < count)
    {
        DWORD chunk = count - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count - done);
        DWORD put = 0;
        if (!WriteFile(win32::to_handle(fd), in + done, chunk, &put, nullptr) || put == 0)
        {
            win32::set_errno_from_last_error();
            // A full disk shows as a short count; the caller compares it with what it asked.
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        done += put;
    }
    return static_cast<int64_t>(done);
}

bool file_seek(int fd, int64_t distance, seek_origin origin, uint64_t* new_position)
{
    DWORD method = origin == seek_origin::begin     ? FILE_BEGIN
                   : origin == seek_origin::current ? FILE_CURRENT
                                                    : FILE_END;
    LARGE_INTEGER move;
    move.QuadPart = distance;
    LARGE_INTEGER result;
    if (fd < 0 || !SetFilePointerEx(win32::to_handle(fd), move, &result, method))
    {
        return false;
    }
    if (new_position != nullptr)
    {
        *new_position = static_cast<uint64_t>(result.QuadPart);
    }
    return true;
}

bool file_close(int fd)
{
    return fd >= 0 && CloseHandle(win32::to_handle(fd)) != 0;
}

bool make_directory(const char* path)
{
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return false;
    }
    if (CreateDirectoryA(name.c_str(), nullptr))
    {
        return true;
    }
    return GetLastError() == ERROR_ALREADY_EXISTS && is_folder(name.c_str());
}

namespace
{

// One level: 0 when it was made or is a folder already, else the system's reason.
int make_level(const std::string& level)
{
    if (CreateDirectoryA(level.c_str(), nullptr))
    {
        return 0;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        return is_folder(level.c_str()) ? 0 : ENOTDIR;
    }
    return win32::set_errno_from_last_error();
}

} // namespace

bool make_directory_levels(const char* path, int* error)
{
    int unused = 0;
    int* reason = error != nullptr ? error : &unused;
    *reason = 0;
    system_path name(path);
    if (!name.ok())
    {
        *reason = ENAMETOOLONG;
        return false;
    }
    std::string levels = name.c_str();
    if (!levels.empty() && is_folder(levels.c_str()))
    {
        return true; // the usual case: nothing to make
    }
    // Each prefix that ends before a separator is one level; a drive ("C:") needs no making, and
    // its refusal is harmless since the whole path is checked at the end. The first level that
    // fails gives the reason: the levels under it then fail only because it is missing.
    for (size_t end = levels.find('/', 1); end != std::string::npos; end = levels.find('/', end + 1))
    {
        if (levels[end - 1] != '/')
        {
            std::string level = levels.substr(0, end);
            bool drive = level.size() == 2 && level[1] == ':';
            int failed = drive ? 0 : make_level(level);
            *reason = *reason == 0 ? failed : *reason;
        }
    }
    if (levels.empty())
    {
        *reason = 0;
        return true;
    }
    int failed = make_level(levels);
    *reason = *reason == 0 ? failed : *reason;
    if (is_folder(levels.c_str()))
    {
        *reason = 0;
        return true;
    }
    *reason = *reason != 0 ? *reason : ENOTDIR;
    return false;
}

bool change_directory(const char* path)
{
    system_path name(path);
    return name.ok() && SetCurrentDirectoryA(name.c_str()) != 0;
}

uint32_t sector_size()
{
    DWORD sectors_per_cluster = 0;
    DWORD bytes_per_sector = 0;
    DWORD free_clusters = 0;
    DWORD clusters = 0;
    if (!GetDiskFreeSpaceA(nullptr, &sectors_per_cluster, &bytes_per_sector, &free_clusters, &clusters) ||
        bytes_per_sector < 512 || bytes_per_sector > 65536 ||
        (bytes_per_sector & (bytes_per_sector - 1)) != 0)
    {
        return 512;
    }
    return bytes_per_sector;
}

bool file_delete(const char* path)
{
    system_path name(path);
    return name.ok() && !name.empty() && DeleteFileA(name.c_str()) != 0;
}

} // namespace platform
