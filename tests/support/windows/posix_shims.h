// The few POSIX calls the tests make that the Windows C runtime lacks, given to every test
// program of a Windows build (forced in by the build, so the tests stay one text for both
// systems). Calls that have no Windows form at all (FIFOs) fail with ENOSYS, and the tests that
// need them skip with that reason.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// An empty value removes a variable on Windows; the tests that set one set a real value.
inline int setenv(const char* name, const char* value, int overwrite)
{
    if (overwrite == 0 && std::getenv(name) != nullptr)
    {
        return 0;
    }
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name)
{
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing XXXXXX with a fresh unique part and makes that folder.
inline char* mkdtemp(char* name_template)
{
    size_t length = std::strlen(name_template);
    if (length < 6 || std::strcmp(name_template + length - 6, "XXXXXX") != 0)
    {
        errno = EINVAL;
        return nullptr;
    }
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        std::snprintf(name_template + length - 6, 7, "%03x%03x", static_cast<unsigned>(_getpid()) & 0xFFFu,
                      (counter++ + static_cast<unsigned>(attempt)) & 0xFFFu);
        if (_mkdir(name_template) == 0)
        {
            return name_template;
        }
        if (errno != EEXIST)
        {
            return nullptr;
        }
    }
    return nullptr;
}

inline int mkfifo(const char*, int)
{
    errno = ENOSYS;
    return -1;
}
