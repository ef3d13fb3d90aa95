// The console window's state and the console's shutdown.
//
// No window is drawn here; a host that shows the console (src/tools/ylib-console) reads this
// state: it runs while Console_window_open is set, and "console_close" ends it. The console's
// text is kept by console/console_output.h.
#pragma once

#include <cstddef>
#include <cstdint>

extern bool Console_active;         // true from the start; the shutdown clears it
extern bool Console_window_open;    // a host sets it when it shows the console
extern int32_t Console_offset_x;    // 25 at start ("console_offset_x")
extern uint8_t Console_bg_color[4]; // red, green, blue, alpha: 16, 16, 16, 128 at start

// --- history -----------------------------------------------------------------------------------
// Lines a host ran, oldest first. Saving is off at start and nothing in the library turns it on.
constexpr int CONSOLE_HISTORY_ENTRIES = 64;
constexpr size_t CONSOLE_HISTORY_LINE_SIZE = 256;
extern bool Console_history_saving;

// Appends a line (cut to CONSOLE_HISTORY_LINE_SIZE - 1); when full, the oldest one goes.
void console_history_add(const char* line);
// Index of the last entry, -1 when there is none.
int32_t console_history_last();
const char* console_history_entry(int32_t index);
void console_history_clear();

// If the console is active: with history saving on, writes "console_history" (mode "wb"): the
// index of the last entry as a 32-bit integer, then every entry up to it as a zero-terminated
// text. Then clears the console's text and marks it inactive. The error channel calls this
// before it ends the process on an error.
void console_shutdown();
