// The console's own output channel and the few terminal questions a console host asks.
//
// Console text is meant for the person at the console, not for whoever reads standard output:
// it goes unbuffered to the controlling terminal, and to stderr when the process has none.
// YLIB_CONSOLE_OUTPUT=stderr sends it to stderr even with a terminal (for scripts and tests that
// capture a host's output).
#pragma once

#include <cstddef>

namespace platform
{

// Writes the bytes at once (no buffering), retrying short writes. Never fails visibly.
void terminal_write(const char* text, size_t size);

// True when standard input is a terminal (a person types the commands).
bool stdin_is_terminal();

} // namespace platform
