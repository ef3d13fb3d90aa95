// The log: the one funnel through which the library and the tools report progress and failures.
//
// A message is one of three kinds (info, warning, error), given as a printf format with
// arguments and a channel name. The log hands it to every registered listener, the last
// registered first; each listener formats and renders it for its own medium and ends the line
// itself, so messages carry no trailing line end.
//
//     ylog_error(false, ylog_default_channel(), "Could not find slot named %s.", name);
//
// Listeners (at most 32) are registered with ylog_add_listener or, for a span of code, held in
// a ylog_listener_scope; a listener unregisters itself when it is destroyed.
//
// Two switches, each on while above 0 and raised or lowered by ylog_set_*:
// - suppress duplicates: a message equal to the previous one (same kind, channel and formatted
//   text) is swallowed and counted; the next different message is preceded by the notice
//   "...Previous message duplicated %u additional times." in the kind and channel of the
//   repeated one, and ylog_flush_duplicates (run at exit) delivers a pending notice;
// - warnings as errors: ylog_warning delivers through the listeners' error operation.
//
// Any thread may log. All deliveries and registry changes run under one recursive lock, so
// listeners never run concurrently and may log from inside a delivery.
#pragma once

#include "base/printf_format.h"
#include <cstdarg>
#include <cstdint>

class ylog_user_listener
{
public:
    ylog_user_listener();

    // The three kinds. suppressible messages skip quiet listeners.
    virtual void info(bool suppressible, const char* channel, const char* format, va_list args) = 0;
    virtual void error(bool suppressible, const char* channel, const char* format, va_list args) = 0;
    virtual void warning(bool suppressible, const char* channel, const char* format, va_list args) = 0;

    // Task structure for progress displays: push_level/pop_level bracket a nested task, status
    // names what is being done (already formatted), progress reports a value, tick shows that
    // work goes on. Listeners count the nesting themselves.
    virtual void push_level() = 0;
    virtual void status(const char* text) = 0;
    virtual void progress(int32_t value) = 0;
    virtual void tick() = 0;
    virtual void pop_level() = 0;

    // Quiet is a counter: each true raises it, each false lowers it, never below 0.
    virtual void set_quiet(bool quiet);
    virtual bool is_quiet();

    // Called by ylog_remove_listener, whether or not the listener was registered.
    virtual void on_remove();

    // Takes the listener out of the registry (without on_remove).
    virtual ~ylog_user_listener();

    ylog_user_listener(const ylog_user_listener&) = delete;
    ylog_user_listener& operator=(const ylog_user_listener&) = delete;

protected:
    int32_t quiet_counter = 0;
};

void ylog_info(bool suppressible, const char* channel, const char* format, ...) Y_PRINTF_FORMAT(3, 4);
void ylog_warning(bool suppressible, const char* channel, const char* format, ...) Y_PRINTF_FORMAT(3, 4);
void ylog_error(bool suppressible, const char* channel, const char* format, ...) Y_PRINTF_FORMAT(3, 4);

// The channel name "Unknown", in a writable 256-character buffer.
char* ylog_default_channel();

// | listener                 | ylog_add_listener answers           |
// |--------------------------|-------------------------------------|
// | null                     | false                               |
// | already registered       | false, registered once              |
// | 32 already registered    | false, not registered               |
// | otherwise                | true, registered last               |
bool ylog_add_listener(ylog_user_listener* listener);

// Calls the listener's on_remove, then takes it out; the others keep their order.
void ylog_remove_listener(ylog_user_listener* listener);

// Delivers a pending duplicate notice and forgets the last message.
void ylog_flush_duplicates();

void ylog_set_suppress_duplicates(bool on);
void ylog_set_warnings_as_errors(bool on);

// Holds one registered listener; releasing or destroying the holder unregisters it.
class ylog_listener_scope
{
public:
    ylog_listener_scope() = default;
    ~ylog_listener_scope() { release(); }
    ylog_listener_scope(const ylog_listener_scope&) = delete;
    ylog_listener_scope& operator=(const ylog_listener_scope&) = delete;

    // Null changes nothing. Otherwise the held listener (if any) is removed, and the new one
    // is held if it could be registered.
    void set(ylog_user_listener* listener);
    void release();

    ylog_user_listener* get() const { return listener_; }

private:
    ylog_user_listener* listener_ = nullptr;
};

// Brings the log back to its start: no listeners, switches off, no remembered message.
// Tests only.
void ylog_reset_for_tests();
