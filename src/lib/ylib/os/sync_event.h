// An event: threads wait on it until another thread sets it.
//
// A manual-reset event stays set and releases every waiter; an auto-reset event releases one
// waiter and is clear again as that waiter returns.
//
// | operation  | answers                                                                 |
// |------------|-------------------------------------------------------------------------|
// | wait(ms)   | true only when the event was set within ms (SYNC_EVENT_INFINITE: ever)  |
//
// If the system cannot make the event, construction reports "CreateEvent failed" and the
// object keeps a null handle: set does nothing and wait answers false.
#pragma once

#include <cstdint>

namespace platform
{
class event;
}

constexpr uint32_t SYNC_EVENT_INFINITE = 0xFFFFFFFFu;

class sync_event
{
public:
    sync_event(bool manual_reset, bool initially_set);
    ~sync_event();
    sync_event(const sync_event&) = delete;
    sync_event& operator=(const sync_event&) = delete;

    void set();
    bool wait(uint32_t milliseconds);

    bool manual_reset() const { return manual_reset_; }
    bool valid() const { return handle_ != nullptr; }

private:
    platform::event* handle_;
    bool manual_reset_;
};
