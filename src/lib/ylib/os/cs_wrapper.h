// The library's plain lock: a critical section, recursive for the thread that holds it.
//
// It can live in static storage (construction is constant, so it is usable before any static
// constructor has run), inside another object, or on the heap. There is no try-lock and no
// time-out; every enter is matched by one leave on the same thread.
#pragma once

#include "platform/thread.h"

#include <cstdint>

class cs_wrapper
{
public:
    // The tag is kept for whoever wants to tell locks apart in a debugger; nothing reads it.
    constexpr explicit cs_wrapper(uint32_t tag = 0) : tag_(tag) {}
    cs_wrapper(const cs_wrapper&) = delete;
    cs_wrapper& operator=(const cs_wrapper&) = delete;

    void enter() { section_.lock(); }
    void leave() { section_.unlock(); }

    uint32_t tag() const { return tag_; }

private:
    platform::recursive_mutex section_;
    uint32_t tag_;
};

// Holds a cs_wrapper for the lifetime of the scope, so no early return forgets to leave.
class cs_scope
{
public:
    explicit cs_scope(cs_wrapper& lock) : lock_(lock) { lock_.enter(); }
    ~cs_scope() { lock_.leave(); }
    cs_scope(const cs_scope&) = delete;
    cs_scope& operator=(const cs_scope&) = delete;

private:
    cs_wrapper& lock_;
};
