// The console entries of the error channel: its switches, the assert log and the debug spew
// filters. The switches and what the commands do live in base/; these entries read the
// arguments and print the replies.
#include "base/error_switches.h"
#include "base/str.h"
#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "console/console_variables.h"

extern const char Console_error_entries = 0;

namespace
{

constexpr size_t REPLY_SIZE = 256;

// Names of files and filters keep the case they were typed in (quotes off for a quoted one);
// filters still match without regard to case.
const char* name_as_typed()
{
    return Console_arg_typed[0] == '"' ? Console_arg : Console_arg_typed;
}

void print_reply(const char* reply)
{
    console_print(reply);
    console_print("\n");
}

// The assert log sits below the file layer and writes through these. The log is only ever
// turned on by "log_asserts", so the entries hand them over together with the command.
void* log_open(const char* name, const char* mode)
{
    bool was_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    cf_handle* file = cf_open(name, mode, 0, false, -1);
    if (was_locked)
    {
        cf_set_sync_access_locked(true);
    }
    return file;
}

size_t log_write(void* file, const void* data, size_t bytes)
{
    return cf_write(data, static_cast<uint32_t>(bytes), static_cast<cf_handle*>(file));
}

size_t log_size(void* file)
{
    return cf_size(static_cast<cf_handle*>(file));
}

void log_close(void* file)
{
    cf_close(static_cast<cf_handle*>(file));
}

const assert_log_file_ops Cfile_log_ops = {log_open, log_write, log_size, log_close, cf_initialized};
[[maybe_unused]] const bool Log_ops_set = (assert_log_set_file_ops(&Cfile_log_ops), true);

} // namespace

CONSOLE_ENTRY(suppress_asserts, "Suppress_asserts", "Toggles Suppress_asserts", CONSOLE_KIND_BOOL)
{
    Suppress_asserts = console_bool_variable("Suppress_asserts", "Suppress_asserts", Suppress_asserts);
}

CONSOLE_ENTRY(suppress_errors, "Suppress_errors", "Toggles Suppress_errors", CONSOLE_KIND_BOOL)
{
    Suppress_errors = console_bool_variable("Suppress_errors", "Suppress_errors", Suppress_errors);
}

CONSOLE_ENTRY(debug_filtering_enable, "Debug_filtering_enable", "Toggles Debug_filtering_enable",
              CONSOLE_KIND_BOOL)
{
    Debug_filtering_enable =
        console_bool_variable("Debug_filtering_enable", "Debug_filtering_enable", Debug_filtering_enable);
}

CONSOLE_ENTRY(debug_filtering_reverse, "Debug_filtering_reverse_filtering_enabled",
              "Toggles Debug_filtering_reverse_filtering_enabled", CONSOLE_KIND_BOOL)
{
    Debug_filtering_reverse_filtering_enabled = console_bool_variable(
        "Debug_filtering_reverse_filtering_enabled", "Debug_filtering_reverse_filtering_enabled",
        Debug_filtering_reverse_filtering_enabled);
}

CONSOLE_ENTRY(log_asserts, "log_asserts", "Enable logging of asserts to a specified file",
              CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print(LOG_ASSERTS_USAGE);
    }
    if (!Console_run || !console_next_arg(CONSOLE_ARG_TEXT))
    {
        return;
    }
    // As typed, quotes and all: the assert log takes them off when it opens the file.
    log_asserts_command(Console_arg_typed);
}

CONSOLE_ENTRY(debug_filter, "debug_filter", "Enable/disable a debug spew filter", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print(DEBUG_FILTER_USAGE);
    }
    if (!Console_run || !console_next_arg(CONSOLE_ARG_TEXT))
    {
        return;
    }
    char reply[REPLY_SIZE];
    debug_filter_command(name_as_typed(), reply, sizeof(reply));
    print_reply(reply);
}

CONSOLE_ENTRY(debug_filter_reset_all, "debug_filter_reset_all", "Disables all debug spew filters",
              CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_printf("%s\n", debug_filter_reset_all_console_record.help);
    }
    if (Console_run)
    {
        char reply[REPLY_SIZE];
        debug_filter_reset_all_command(reply, sizeof(reply));
        print_reply(reply);
    }
}
