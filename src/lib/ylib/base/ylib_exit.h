// Ending the process at once, the library's way: the registered exit handlers run newest first,
// then the process ends with the code. Static destructors do not run and buffered files are not
// flushed, so whoever must save something (the assert log) registers a handler.
//
//     ylib_register_exit_handler(first);
//     ylib_register_exit_handler(second);
//     ylib_exit(2);    // runs second, then first; prints "\n\nylib_exit: Calling _exit(2)...\n\n"
//
// It lives on the floor because the error report ends the process through it.
#pragma once

#include <cstdint>

constexpr uint32_t YLIB_MAX_EXIT_HANDLERS = 314;

using ylib_exit_handler = void (*)();

// Appends the handler; false (and nothing registered) when the table is full.
bool ylib_register_exit_handler(ylib_exit_handler handler);

uint32_t ylib_exit_handler_count();

[[noreturn]] void ylib_exit(int32_t code);
