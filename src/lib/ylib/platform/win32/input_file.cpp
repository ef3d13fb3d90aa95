#include "platform/input_file.h"

#include "platform/common/input_file_common.h"
#include "platform/win32/win32_handle.h"

namespace platform
{
namespace
{

input_problem open_problem(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME
               ? input_problem::missing
               : input_problem::unreadable;
}

// Only a file on a disk is read: a console, a device (NUL, COM1) or a pipe is refused.
input_problem kind_problem(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK)
    {
        return input_problem::not_regular;
    }
    if (!GetFileInformationByHandle(file, &information))
    {
        return input_problem::unreadable;
    }
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? input_problem::folder
                                                                          : input_problem::none;
}

} // namespace

int input_file_open(const char* path, uint64_t max_size, uint64_t* size, input_problem* problem)
{
    // Backup semantics open a folder too, so that a folder is told apart from a missing file.
    // Readers share everything: a writer or a replacing rename of the file is never refused
    // because a tool reads it.
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        *problem = open_problem(GetLastError());
        win32::set_errno_from_last_error();
        return -1;
    }
    *problem = kind_problem(file);
    LARGE_INTEGER length{};
    if (*problem == input_problem::none && !GetFileSizeEx(file, &length))
    {
        *problem = input_problem::unreadable;
    }
    if (*problem == input_problem::none && static_cast<uint64_t>(length.QuadPart) > max_size)
    {
        *problem = input_problem::too_large;
    }
    if (*problem != input_problem::none)
    {
        CloseHandle(file);
        errno = input_detail::error_for(*problem);
        return -1;
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return win32::from_handle(file);
}

} // namespace platform
