#include "platform/replacement_file.h"

#include "platform/common/replacement_file_common.h"
#include "platform/system_path.h"
#include "platform/win32/win32_handle.h"

#include <cstdio>
#include <string>

namespace platform
{

bool replacement_file::open(const char* path)
{
    abandon();
    error_ = 0;
    system_path name(path);
    if (!name.ok() || name.empty())
    {
        return fail(name.ok() ? ENOENT : ENAMETOOLONG);
    }
    target_ = name.c_str();
    folder_ = replacement_detail::folder_of(target_);
    WIN32_FILE_ATTRIBUTE_DATA old;
    bool replaces = GetFileAttributesExA(target_.c_str(), GetFileExInfoStandard, &old) != 0;
    if (replaces && (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return fail(EISDIR);
    }
    // Only files are replaced: a device name stays the device.
    if (replaces && (old.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
    {
        return fail(EPERM);
    }
    // The read-only attribute is what source control leaves on a file not checked out.
    if (replaces && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    {
        return fail(EACCES);
    }
    return open_hidden();
}

// Removes the file when it is old and no writer holds it: a writer opens its file without delete
// sharing, so DeleteFile fails while any writer holds it, and the system closes the handles of a
// process that died, however it died. True when it was removed.
bool replacement_detail::remove_if_abandoned(const std::string& name)
{
    WIN32_FILE_ATTRIBUTE_DATA status;
    if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &status) ||
        (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t)
    { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    const unsigned long long age =
        static_cast<unsigned long long>(REPLACEMENT_LEFTOVER_AGE_SECONDS) * 10000000ull;
    return ticks(now) > ticks(status.ftLastWriteTime) + age && DeleteFileA(name.c_str()) != 0;
}

void replacement_detail::pause_milliseconds(long milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

bool replacement_file::open_hidden()
{
    return name_hidden(true);
}

// Windows has no unnamed files: every new file is made under its hidden name.
bool replacement_file::take_hidden_name(const std::string& name, bool, int* error)
{
    // Hidden, as the dot-name is on other systems; a run killed before its commit leaves it.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        fd_ = win32::from_handle(file);
        return true;
    }
    DWORD code = GetLastError();
    *error = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST
                                                                       : win32::set_errno_from_last_error();
    return false;
}

bool replacement_file::write(const void* bytes, size_t count)
{
    if (fd_ < 0 || error_ != 0)
    {
        return fail(EBADF);
    }
    const char* in = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count)
    {
        DWORD chunk = count - done > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count - done);
        DWORD put = 0;
        if (!WriteFile(win32::to_handle(fd_), in + done, chunk, &put, nullptr))
        {
            return fail(win32::set_errno_from_last_error());
        }
        if (put == 0)
        {
            return fail(ENOSPC);
        }
        done += put;
    }
    return true;
}

bool replacement_file::prepare()
{
    if (prepared_)
    {
        return true;
    }
    if (fd_ < 0 || error_ != 0)
    {
        fail(EBADF);
        abandon();
        return false;
    }
    // Only a clean close lets the file take the target's place.
    HANDLE file = win32::to_handle(fd_);
    fd_ = -1;
    if (!CloseHandle(file))
    {
        fail(win32::set_errno_from_last_error());
        abandon();
        return false;
    }
    prepared_ = true;
    return true;
}

bool replacement_file::commit()
{
    if (!prepare())
    {
        return false;
    }
    // The new file drops its hidden attribute as it takes the target's name; the rename replaces
    // the old file in one step, so a reader opens either the old file or the new one.
    SetFileAttributesA(hidden_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(hidden_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        fail(win32::set_errno_from_last_error());
        abandon();
        return false;
    }
    hidden_.clear();
    prepared_ = false;
    remove_leftovers();
    return true;
}

void replacement_file::abandon()
{
    if (fd_ >= 0)
    {
        CloseHandle(win32::to_handle(fd_));
        fd_ = -1;
    }
    if (!hidden_.empty())
    {
        DeleteFileA(hidden_.c_str());
        hidden_.clear();
    }
    unnamed_ = false;
    prepared_ = false;
}

// Every new file has a hidden name here: Windows has no unnamed files.
void replacement_file_force_hidden_names(bool) {}

} // namespace platform
