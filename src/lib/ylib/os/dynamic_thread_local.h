// Dynamic thread-local slots: up to MAX_YLIB_THREAD_LOCALS per-thread pointers that objects
// reserve at run time for their per-thread state (the multi-thread reader/writer lock keeps its
// per-thread hold counts in one).
//
// A holder reads and writes its thread's pointer as Ylib_dynamic_tls_array[index]; every thread
// starts with all pointers null.
//
// | call                   | answers / does                                                     |
// |------------------------|--------------------------------------------------------------------|
// | dynamic_tls_alloc()    | 0, 1, 2 ... until 128 were handed out; then the last freed index;  |
// |                        | none left: fatal assertion                                         |
// | dynamic_tls_free(i)    | gives i back; i >= 128 or this thread's pointer at i not null:     |
// |                        | fatal assertion (clear your own pointer before you free)           |
//
// Both are safe to call from any thread.
#pragma once

constexpr int MAX_YLIB_THREAD_LOCALS = 128;

extern thread_local void* Ylib_dynamic_tls_array[MAX_YLIB_THREAD_LOCALS];

int dynamic_tls_alloc();
void dynamic_tls_free(int index);

// Forgets every index handed out, as in a fresh process. Tests only: no slot may be in use.
void dynamic_tls_reset_for_tests();
