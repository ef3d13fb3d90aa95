// Listings of the registry: on the console, into a file, and as padded lines for a tty window.
#pragma once

#include <cstddef>

// "Available functions:\n", then " <name> - <help>\n" per entry (" <name>\n" without help).
void console_list();

// The help line of an entry that has no usage of its own: "<help>\n" (nothing without help).
struct console_command;
void console_print_help(const console_command* entry);

// Writes "<name> - <help>\n" (or "<name>\n") per entry to the file through the file layer
// (mode "wt"). False when the file cannot be opened or written.
bool console_write_list_file(const char* file_name);

// The lines of the tty listing: per entry the lower-cased name padded to the longest name plus
// 3, then "- <help>"; a line wider than CONSOLE_TTY_COLUMNS is cut there with a "|" mark and
// goes on in a further line indented to the help column. Each line goes to the callback.
constexpr size_t CONSOLE_TTY_COLUMNS = 79;
void console_tty_lines(void (*line_out)(const char* line, void* user_data), void* user_data);
