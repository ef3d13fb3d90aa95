/*
 * Owns one platform event and forwards set and wait to it, tolerating a null handle in both.
 */
#include "os/sync_event.h"

#include "base/y_error.h"
#include "platform/thread.h"

#include <new>

namespace
{
// Where the report says it came from; users match their logs against this position.
constexpr int CREATE_EVENT_FAILED_LINE = 36;
} // namespace

sync_event::sync_event(bool manual_reset, bool initially_set)
    : handle_(new (std::nothrow) platform::event(manual_reset, initially_set)), manual_reset_(manual_reset)
{
    // The non-throwing new turns a failed allocation into null; the answer of y_error_report
    // decides whether to break.
    if (handle_ == nullptr && y_error_report("os/sync_event", CREATE_EVENT_FAILED_LINE, "CreateEvent failed"))
    {
        y_error_break();
    }
}

sync_event::~sync_event()
{
    delete handle_;
}

void sync_event::set()
{
    if (handle_ != nullptr)
    {
        handle_->set();
    }
}

bool sync_event::wait(uint32_t milliseconds)
{
    // milliseconds is passed on unconverted, so both infinite values must be equal.
    static_assert(SYNC_EVENT_INFINITE == platform::WAIT_FOREVER);
    return handle_ != nullptr && handle_->wait(milliseconds);
}
