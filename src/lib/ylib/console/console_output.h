// Where console text goes: usages, listings, replies and errors of the console.
//
// Console text is for the person at the console: it goes to the controlling terminal
// (platform/terminal.h), never to standard output or the log. A host or a test can take it
// instead through one sink. Whatever the destination, the console also keeps the last
// CONSOLE_TEXT_LINES lines as its text (what a console window shows), which console_close and
// the console shutdown clear.
#pragma once

#include "base/printf_format.h"
#include <cstddef>

// Prints the text as it stands: console text from users and scripts goes through here, never
// through a format.
void console_print(const char* text);

// Formats with the console's own messages. Longer results are cut at CONSOLE_PRINT_SIZE - 1.
constexpr size_t CONSOLE_PRINT_SIZE = 2048;
void console_printf(const char* format, ...) Y_PRINTF_FORMAT(1, 2);

// The sink gets every piece of console text; null puts the terminal back.
using console_output_sink = void (*)(const char* text, void* user_data);
void console_set_output_sink(console_output_sink sink, void* user_data);

// --- the console's text ------------------------------------------------------------------------
constexpr int CONSOLE_TEXT_LINES = 256;
constexpr size_t CONSOLE_TEXT_LINE_SIZE = 256; // longer lines are cut

// Line index 0 is the oldest kept line; index count - 1 the line being written.
int console_text_line_count();
const char* console_text_line(int index);
void console_text_clear();
