// What every Win32 file of this layer shares: the system headers, handles carried in the
// interface's int, and the error numbers callers read.
//
// The interface hands out handles as int. A Windows handle has 32 significant bits on both the
// 32- and the 64-bit system (so that 32- and 64-bit processes can share handles, the system
// never gives out one beyond that range): HandleToLong and LongToHandle carry it through an int
// without loss, and INVALID_HANDLE_VALUE is -1 there, the interface's "none".
//
// Callers above this layer learn why a call failed from errno (system_error_text turns it into
// words), so each failing Win32 call sets errno from the system's error code.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

namespace platform::win32
{

inline HANDLE to_handle(int handle)
{
    return LongToHandle(handle);
}

inline int from_handle(HANDLE handle)
{
    return handle == nullptr ? -1 : HandleToLong(handle);
}

// The C library's number for a Win32 error code, for the few causes callers tell apart.
inline int errno_for(DWORD code)
{
    switch (code)
    {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

// Sets errno from the thread's last Win32 error and answers it.
inline int set_errno_from_last_error()
{
    errno = errno_for(GetLastError());
    return errno;
}

} // namespace platform::win32
