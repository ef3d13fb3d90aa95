// The error lock: serializes the debugger output of reports, debug_print, the handler walk
// and the dialog text. A plain platform mutex in static storage, usable from the first static
// constructor on (the floor of the library cannot use the critical-section wrapper above it).
#pragma once

#include "platform/thread.h"

platform::recursive_mutex& error_lock();

// Holds the error lock for a scope.
class error_lock_scope
{
public:
    error_lock_scope() { error_lock().lock(); }
    ~error_lock_scope() { error_lock().unlock(); }
    error_lock_scope(const error_lock_scope&) = delete;
    error_lock_scope& operator=(const error_lock_scope&) = delete;
};
