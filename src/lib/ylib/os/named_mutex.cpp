/*
 * Wraps a platform lock file as a mutex and translates its lock results into wait codes; a null
 * handle makes lock fail and unlock do nothing.
 */
#include "os/named_mutex.h"

#include "platform/lock_file.h"

named_mutex::named_mutex(const char* name) : handle_(platform::lock_file::open(name)) {}

named_mutex::~named_mutex()
{
    delete handle_;
}

uint32_t named_mutex::lock(bool wait)
{
    if (handle_ == nullptr)
    {
        return NAMED_MUTEX_WAIT_FAILED;
    }
    switch (handle_->lock(wait))
    {
    case platform::lock_result::acquired:
        return NAMED_MUTEX_WAIT_OBJECT_0;
    case platform::lock_result::busy:
        return NAMED_MUTEX_WAIT_TIMEOUT;
    case platform::lock_result::failed:
        // Shares the failure return after the switch.
        break;
    }
    return NAMED_MUTEX_WAIT_FAILED;
}

void named_mutex::unlock()
{
    if (handle_ != nullptr)
    {
        handle_->unlock();
    }
}
