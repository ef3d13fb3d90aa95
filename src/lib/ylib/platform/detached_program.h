// Starting a program that runs on by itself (a log viewer), without waiting for it.
#pragma once

namespace platform
{

// Starts argv[0] (looked up on PATH when it holds no folder separator) with the argument vector
// argv (null-terminated), in a session of its own, its standard streams on /dev/null so that it
// never writes into the starting tool's output, every signal at its default disposition and
// none blocked, and not waited for. No shell is involved.
// Answers whether the program was started.
bool start_detached_program(const char* const argv[]);

// Pauses the calling thread.
void sleep_milliseconds(unsigned milliseconds);

} // namespace platform
