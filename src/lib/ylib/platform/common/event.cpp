#include "platform/thread.h"

#include <chrono>

// The event is a mutex and a condition on every system: its members are the C++ runtime's, so
// that an event in static storage needs no start-up call.
namespace platform
{

void event::set()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        set_ = true;
    }
    if (manual_reset_)
    {
        signalled_.notify_all();
    }
    else
    {
        signalled_.notify_one();
    }
}

void event::reset()
{
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = false;
}

bool event::wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto is_set = [this] { return set_; };
    if (milliseconds == WAIT_FOREVER)
    {
        signalled_.wait(lock, is_set);
    }
    else if (!signalled_.wait_for(lock, std::chrono::milliseconds(milliseconds), is_set))
    {
        return false;
    }
    if (!manual_reset_)
    {
        set_ = false;
    }
    return true;
}

} // namespace platform
