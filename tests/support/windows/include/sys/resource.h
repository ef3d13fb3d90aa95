// Windows has no per-process resource limits: the calls fail with ENOSYS, and a test that needs a
// limit skips with that reason (tests/support/windows/posix_shims.h describes the shims).
#pragma once

#include <cerrno>
#include <csignal>

typedef unsigned long long rlim_t;
struct rlimit
{
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
#define RLIM_INFINITY (~0ull)
#define RLIMIT_FSIZE 1
#ifndef SIGXFSZ
#define SIGXFSZ 25
#endif

inline int getrlimit(int, struct rlimit*)
{
    errno = ENOSYS;
    return -1;
}

inline int setrlimit(int, const struct rlimit*)
{
    errno = ENOSYS;
    return -1;
}
