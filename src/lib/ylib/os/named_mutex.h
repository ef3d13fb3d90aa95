// A mutex with a name, shared by every process of the user that opens the same name (it
// serializes, for instance, starting a viewer program that several tools may want at once).
//
// Construction opens the mutex, not owned. lock answers the wait result:
//
// | call          | answers                                                                   |
// |---------------|---------------------------------------------------------------------------|
// | lock(true)    | NAMED_MUTEX_WAIT_OBJECT_0 once owned, however long that takes             |
// | lock(false)   | NAMED_MUTEX_WAIT_OBJECT_0 when owned now, NAMED_MUTEX_WAIT_TIMEOUT at once |
// |               | when another thread or process owns it                                     |
// | either        | NAMED_MUTEX_WAIT_FAILED when the mutex could not be opened or waited on   |
//
// The owning thread may lock again; each lock needs its unlock. A process that ends releases
// what it owned.
#pragma once

#include <cstdint>

namespace platform
{
class lock_file;
}

constexpr uint32_t NAMED_MUTEX_WAIT_OBJECT_0 = 0x00000000u;
constexpr uint32_t NAMED_MUTEX_WAIT_TIMEOUT = 0x00000102u;
constexpr uint32_t NAMED_MUTEX_WAIT_FAILED = 0xFFFFFFFFu;

class named_mutex
{
public:
    explicit named_mutex(const char* name);
    ~named_mutex();
    named_mutex(const named_mutex&) = delete;
    named_mutex& operator=(const named_mutex&) = delete;

    uint32_t lock(bool wait);
    void unlock();

    bool valid() const { return handle_ != nullptr; }

private:
    platform::lock_file* handle_;
};
