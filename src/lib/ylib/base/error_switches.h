// The switches of the error channel, the assert log and the debug spew filters, and the
// handlers of their console entries (the console registers the entries and prints the replies;
// the texts here are the replies).
#pragma once

#include <cstddef>
#include <cstdint>

// All false at start; the console flips them. Only Suppress_errors and Exit_on_error change
// what a report does; nothing in the library reads the others.
extern bool Suppress_errors;
extern bool Suppress_asserts;
extern bool Debug_filtering_enable;
extern bool Debug_filtering_reverse_filtering_enabled;
// Every Y_ERROR report ends the process (no console entry).
extern bool Exit_on_error;

// --- the assert log --------------------------------------------------------------------------
constexpr size_t ASSERT_LOG_NAME_SIZE = 260;
extern bool Assert_log_enabled;
extern char Assert_log_name[ASSERT_LOG_NAME_SIZE]; // longer names are cut

// The file operations the log writes through (the file layer provides them at start-up; its
// open clears and restores its own synchronous-access flag around the open). Without them the
// log writes nothing.
struct assert_log_file_ops
{
    void* (*open)(const char* name, const char* mode); // null when the file cannot be opened
    size_t (*write)(void* file, const void* data, size_t bytes);
    size_t (*size)(void* file);
    void (*close)(void* file);
    bool (*ready)(); // the file layer is initialized
};
void assert_log_set_file_ops(const assert_log_file_ops* ops);
// Registers assert_log_finish with the library's exit callbacks (the library start provides it).
void assert_log_set_exit_callback_hook(void (*add_exit_callback)(void (*callback)()));

// Appends the last report to the log, opening it on first use (the name without its double
// quotes, mode "at"). A log that cannot be opened is skipped; the next report tries again.
void assert_log_write();
// Library exit: leaves an empty "Load_Successful.txt" when nothing was logged, closes the log,
// turns it off. Runs at most once per log_asserts.
void assert_log_finish();

// "log_asserts" <file>: stores the name, registers assert_log_finish, turns the log on.
void log_asserts_command(const char* file_name);
constexpr const char* LOG_ASSERTS_USAGE = "Usage: log_asserts <assert_log_filename>\n";

// --- debug spew filters --------------------------------------------------------------------------
constexpr int MAX_DEBUG_FILTERS = 64;
constexpr size_t DEBUG_FILTER_NAME_CHARS = 32;
struct debug_filter
{
    char name[DEBUG_FILTER_NAME_CHARS + 1]; // in use while not empty
    uint32_t hash;                          // crc_str_lower_n(name, 0, no limit)
};
extern debug_filter Debug_filters[MAX_DEBUG_FILTERS];

// Switches the filter off when it is on (names compare without case) and answers false;
// otherwise takes the first free entry and answers true. A full table answers false and
// changes nothing.
bool debug_filter_toggle(const char* name);

// "debug_filter" <name>: toggles and writes "<name> filter enabled" or "<name> filter disabled"
// into reply.
void debug_filter_command(const char* name, char* reply, size_t reply_size);
constexpr const char* DEBUG_FILTER_USAGE = "Usage: debug_enable_filter <filtername>\n";
// "debug_filter_reset_all": empties every filter and writes "All filters disabled" into reply.
void debug_filter_reset_all_command(char* reply, size_t reply_size);
