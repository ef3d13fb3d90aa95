// Index: the log's lock, the registry, delivery, the duplicate filter, the entry points,
// listener base and scope, exit.
#include "util/log.h"

#include "base/str.h"
#include "base/y_assert.h"
#include "memory/base_array.h"
#include "os/cs_wrapper.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{

constexpr int MAX_LISTENERS = 32;
constexpr int CHANNEL_SIZE = 256;
constexpr int TEXT_SIZE = 1024;

using log_operation = void (ylog_user_listener::*)(bool, const char*, const char*, va_list);

// ---- the log's lock ------------------------------------------------------------------------

// Made on first use and never destroyed: static listeners still take it while the process exits.
std::atomic<cs_wrapper*> Log_cs_wrapper{nullptr};

cs_wrapper& log_lock()
{
    cs_wrapper* lock = Log_cs_wrapper.load(std::memory_order_acquire);
    if (lock == nullptr)
    {
        auto* created = new (std::nothrow) cs_wrapper(0);
        cs_wrapper* expected = nullptr;
        if (!Log_cs_wrapper.compare_exchange_strong(expected, created, std::memory_order_acq_rel))
        {
            delete created; // another thread published first
        }
        lock = Log_cs_wrapper.load(std::memory_order_acquire);
        if (lock == nullptr)
        {
            y_assert_fail("Log_cs_wrapper != NULL", "util/log", 96);
        }
    }
    return *lock;
}

class log_scope
{
public:
    log_scope() : lock_(log_lock()) { lock_.enter(); }
    ~log_scope() { lock_.leave(); }
    log_scope(const log_scope&) = delete;
    log_scope& operator=(const log_scope&) = delete;

private:
    cs_wrapper& lock_;
};

// ---- registry and switches (under the log's lock) --------------------------------------------

// The registry is never destroyed: a static listener of any translation unit unregisters itself
// from its destructor, and static destructors run in the reverse order of the units' start, which
// may well put that destructor after the end of this file's statics.
template <typename T>
union never_destroyed
{
    T value;
    constexpr never_destroyed() : value() {}
    ~never_destroyed() {}
};

constinit never_destroyed<farray<ylog_user_listener*, MAX_LISTENERS>> Log_listener_storage;
farray<ylog_user_listener*, MAX_LISTENERS>& Log_listeners = Log_listener_storage.value;
int32_t Log_suppress_duplicates = 0;
int32_t Log_warnings_as_errors = 0;
char Log_default_channel[CHANNEL_SIZE] = "Unknown";

// Index of the listener, searching from the last entry down; -1 when absent.
int32_t find_listener(const ylog_user_listener* listener)
{
    for (int32_t i = Log_listeners.count - 1; i >= 0 && *Log_listeners.at(i) != nullptr; --i)
    {
        if (*Log_listeners.at(i) == listener)
        {
            return i;
        }
    }
    return -1;
}

void raise_switch(int32_t& value, bool on)
{
    log_scope hold;
    if (on)
    {
        value = value > 0 ? value + 1 : 1;
    }
    else
    {
        value = value > 1 ? value - 1 : 0;
    }
}

// ---- delivery ------------------------------------------------------------------------------

// The last registered listener hears first. A listener may change the registry from inside its
// operation (the lock is recursive), so the index is checked against the count on every step.
void deliver(log_operation operation, bool suppressible, const char* channel, const char* format,
             va_list args)
{
    log_scope hold;
    for (int32_t i = Log_listeners.count - 1; i >= 0; --i)
    {
        if (i >= Log_listeners.count)
        {
            continue;
        }
        ylog_user_listener* listener = *Log_listeners.at(i);
        if (listener == nullptr)
        {
            break;
        }
        if (suppressible && listener->is_quiet())
        {
            continue;
        }
        va_list copy;
        va_copy(copy, args);
        (listener->*operation)(suppressible, channel, format, copy);
        va_end(copy);
    }
}

void deliver_formatted(log_operation operation, bool suppressible, const char* channel, const char* format,
                       ...)
{
    va_list args;
    va_start(args, format);
    deliver(operation, suppressible, channel, format, args);
    va_end(args);
}

// ---- the duplicate filter ------------------------------------------------------------------

constinit cs_wrapper Log_duplicate_cs{0};

struct duplicate_state
{
    log_operation last_kind = nullptr;
    bool last_suppressible = false;
    char last_channel[CHANNEL_SIZE] = {};
    char last_text[TEXT_SIZE] = {};
    uint32_t repeat_count = 0;
    char scratch_text[TEXT_SIZE] = {};
};
duplicate_state Duplicates;

void ensure_exit_flush();

// Under Log_duplicate_cs.
void deliver_duplicate_notice()
{
    if (Duplicates.last_kind != nullptr && Duplicates.repeat_count > 0)
    {
        deliver_formatted(Duplicates.last_kind, Duplicates.last_suppressible, Duplicates.last_channel,
                          "...Previous message duplicated %u additional times.", Duplicates.repeat_count);
    }
}

// Answers true when the message repeats the last one and was swallowed.
bool swallow_duplicate(log_operation operation, bool suppressible, const char* channel, const char* format,
                       va_list args)
{
    cs_scope hold(Log_duplicate_cs);
    va_list copy;
    va_copy(copy, args);
    str_vformat(Duplicates.scratch_text, sizeof(Duplicates.scratch_text), format, copy);
    va_end(copy);
    if (Duplicates.last_kind == operation && std::strcmp(Duplicates.last_channel, channel) == 0 &&
        std::strcmp(Duplicates.last_text, Duplicates.scratch_text) == 0)
    {
        ++Duplicates.repeat_count;
        return true;
    }
    deliver_duplicate_notice();
    ensure_exit_flush();
    Duplicates.repeat_count = 0;
    Duplicates.last_kind = operation;
    Duplicates.last_suppressible = suppressible;
    str_copy(Duplicates.last_channel, channel, sizeof(Duplicates.last_channel));
    str_copy(Duplicates.last_text, Duplicates.scratch_text, sizeof(Duplicates.last_text));
    return false;
}

void filter_and_deliver(log_operation operation, bool suppressible, const char* channel, const char* format,
                        va_list args)
{
    if (Log_suppress_duplicates > 0 && swallow_duplicate(operation, suppressible, channel, format, args))
    {
        return;
    }
    deliver(operation, suppressible, channel, format, args);
}

// ---- exit ----------------------------------------------------------------------------------

// Flushes the duplicate filter when the process exits. It is built before the first listener
// (every listener's constructor asks for it) and so is destroyed after every static listener,
// which the exit order wants: the notice reaches only listeners still registered.
struct exit_flush
{
    ~exit_flush() { ylog_flush_duplicates(); }
};

void ensure_exit_flush()
{
    static exit_flush at_exit;
    (void)at_exit;
}

} // namespace

// ---- entry points --------------------------------------------------------------------------

void ylog_info(bool suppressible, const char* channel, const char* format, ...)
{
    log_scope hold;
    va_list args;
    va_start(args, format);
    filter_and_deliver(&ylog_user_listener::info, suppressible, channel, format, args);
    va_end(args);
}

void ylog_error(bool suppressible, const char* channel, const char* format, ...)
{
    log_scope hold;
    va_list args;
    va_start(args, format);
    filter_and_deliver(&ylog_user_listener::error, suppressible, channel, format, args);
    va_end(args);
}

void ylog_warning(bool suppressible, const char* channel, const char* format, ...)
{
    log_scope hold;
    bool as_error = false;
    {
        log_scope switch_read;
        as_error = Log_warnings_as_errors > 0;
    }
    va_list args;
    va_start(args, format);
    filter_and_deliver(as_error ? &ylog_user_listener::error : &ylog_user_listener::warning, suppressible,
                       channel, format, args);
    va_end(args);
}

char* ylog_default_channel()
{
    return Log_default_channel;
}

bool ylog_add_listener(ylog_user_listener* listener)
{
    if (listener == nullptr)
    {
        return false;
    }
    log_scope hold;
    if (find_listener(listener) >= 0)
    {
        return false;
    }
    // A full registry refuses the listener; saying so lets a scope know it holds nothing.
    return Log_listeners.add(listener) >= 0;
}

void ylog_remove_listener(ylog_user_listener* listener)
{
    log_scope hold;
    listener->on_remove();
    int32_t index = find_listener(listener);
    if (index >= 0)
    {
        Log_listeners.remove_ordered(index);
    }
}

void ylog_flush_duplicates()
{
    // The log's lock first, as everywhere: deliveries never overlap, and the lock order holds.
    log_scope hold;
    cs_scope hold_duplicates(Log_duplicate_cs);
    if (Duplicates.last_kind != nullptr)
    {
        deliver_duplicate_notice();
        Duplicates.repeat_count = 0;
        Duplicates.last_kind = nullptr;
    }
}

void ylog_set_suppress_duplicates(bool on)
{
    raise_switch(Log_suppress_duplicates, on);
}

void ylog_set_warnings_as_errors(bool on)
{
    raise_switch(Log_warnings_as_errors, on);
}

void ylog_reset_for_tests()
{
    log_scope hold;
    cs_scope hold_duplicates(Log_duplicate_cs);
    Log_listeners.clear();
    Log_suppress_duplicates = 0;
    Log_warnings_as_errors = 0;
    Duplicates.last_kind = nullptr;
    Duplicates.repeat_count = 0;
    str_copy(Log_default_channel, "Unknown", sizeof(Log_default_channel));
}

// ---- listener base -------------------------------------------------------------------------

ylog_user_listener::ylog_user_listener()
{
    ensure_exit_flush();
}

void ylog_user_listener::set_quiet(bool quiet)
{
    if (quiet)
    {
        quiet_counter = quiet_counter > 0 ? quiet_counter + 1 : 1;
    }
    else
    {
        quiet_counter = quiet_counter > 1 ? quiet_counter - 1 : 0;
    }
}

bool ylog_user_listener::is_quiet()
{
    return quiet_counter > 0;
}

void ylog_user_listener::on_remove() {}

ylog_user_listener::~ylog_user_listener()
{
    log_scope hold;
    for (int32_t i = Log_listeners.count - 1; i >= 0; --i)
    {
        if (i < Log_listeners.count && *Log_listeners.at(i) == this)
        {
            Log_listeners.remove_ordered(i);
        }
    }
}

// ---- scope ---------------------------------------------------------------------------------

void ylog_listener_scope::set(ylog_user_listener* listener)
{
    if (listener == nullptr)
    {
        return;
    }
    release();
    if (ylog_add_listener(listener))
    {
        listener_ = listener;
    }
}

void ylog_listener_scope::release()
{
    if (listener_ != nullptr)
    {
        ylog_remove_listener(listener_);
        listener_ = nullptr;
    }
}
