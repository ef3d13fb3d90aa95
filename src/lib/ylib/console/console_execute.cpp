/*
 * Runs one console line: the prefixes are read off, the entry is looked up by name, the mode flags
 * are set and the handler is called, which goes on reading its arguments where the dispatcher
 * stopped. All of them share the reader's global state, so this order is fixed. A handler may run
 * another line through console_execute, which is why the outer state is saved first and put back
 * last.
 */
#include "console/console_execute.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_list.h"
#include "console/console_output.h"

#include <cstring>

bool Console_run = false;
bool Console_help = false;
bool Console_status = false;
bool Console_debug = false;

// Refers to every file of built-in entries so that they are linked (console/console_builtins.h).
extern const char* const Console_builtin_files[] = {&Console_list_entries,   &Console_search_entries,
                                                    &Console_window_entries, &Console_script_entries,
                                                    &Console_error_entries,  &Console_scheduler_entries};

namespace
{

enum class dispatch_mode
{
    run,
    status,
    help,
};

// What a nested console_execute must give back to its caller.
struct dispatcher_frame
{
    const char* rest;
    bool abandoned;
    bool run;
    bool help;
    bool status;
    bool debug;
};

// The frame leaves out the token itself (Console_arg, its type and its numbers). A handler that
// runs a nested line must use or copy its argument before that call.
dispatcher_frame save_frame()
{
    return {Console_rest, Console_abandoned, Console_run, Console_help, Console_status, Console_debug};
}

void restore_frame(const dispatcher_frame& frame)
{
    Console_rest = frame.rest;
    Console_abandoned = frame.abandoned;
    Console_run = frame.run;
    Console_help = frame.help;
    Console_status = frame.status;
    Console_debug = frame.debug;
}

// Words arrive lower-cased, so "HELP" matches "help"; a quoted text keeps its case and matches
// only when typed in lower case.
bool token_is(const char* word)
{
    return (Console_arg_type & CONSOLE_ARG_NONE) == 0 && std::strcmp(Console_arg, word) == 0;
}

void set_mode(dispatch_mode mode, const char* name)
{
    Console_run = mode == dispatch_mode::run;
    Console_status = mode == dispatch_mode::status;
    Console_help = mode == dispatch_mode::help;
    if (!Console_debug)
    {
        return;
    }
    const char* trace = mode == dispatch_mode::run      ? "Calling function '%s'\n"
                        : mode == dispatch_mode::status ? "Checking status for '%s'\n"
                                                        : "Doing help for '%s'\n";
    console_printf(trace, name);
}

// Commands may read files of their own; the file layer's synchronous-access lock is for the
// game's streaming code, so it is lifted while a command runs.
void call_handler(const console_command* entry)
{
    // An entry without a handler counts as run: dispatch still answers 0.
    if (entry->function == nullptr)
    {
        return;
    }
    if (entry->kind != CONSOLE_KIND_COMMAND)
    {
        entry->function();
        return;
    }
    // Restored only if it was set, so calls nest: a command run from within a command finds the
    // lock already lifted and leaves it so, and the outermost call sets it again.
    bool was_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    entry->function();
    if (was_locked)
    {
        cf_set_sync_access_locked(true);
    }
}

void report_unused_tail()
{
    console_next_arg(CONSOLE_ARG_ANY);
    if ((Console_arg_type & CONSOLE_ARG_NONE) == 0)
    {
        console_printf("Ignoring the unused command line tail '%s %s'\n", Console_arg_typed, Console_rest);
    }
}

// Reads the prefixes; answers false when the line was a listing request that is now done.
bool read_prefixes(const char* line, dispatch_mode& mode)
{
    console_next_arg(CONSOLE_ARG_ANY);
    if (token_is("debug"))
    {
        Console_debug = true;
        console_print("Command line:");
        console_print(line);
        console_print("\n");
        console_next_arg(CONSOLE_ARG_ANY);
    }
    if (token_is("?"))
    {
        mode = dispatch_mode::status;
        console_next_arg(CONSOLE_ARG_ANY);
        if (Console_arg_type & CONSOLE_ARG_NONE)
        {
            console_list();
            return false;
        }
    }
    // Tested after "?" rather than instead of it, so "? help log_asserts" ends up in help mode.
    if (token_is("help") || token_is("man"))
    {
        mode = dispatch_mode::help;
        console_next_arg(CONSOLE_ARG_ANY);
        if (Console_arg_type & CONSOLE_ARG_NONE)
        {
            console_list();
            return false;
        }
    }
    // Looks at the raw rest of the line, not at tokens, so a "?" inside a quoted argument also
    // asks for help. It overrides a status request.
    if (std::strchr(Console_rest, '?') != nullptr)
    {
        mode = dispatch_mode::help;
    }
    return true;
}

int dispatch(const char* line)
{
    dispatch_mode mode = dispatch_mode::run;
    if (!read_prefixes(line, mode))
    {
        return 0;
    }
    // An empty line, or "debug" alone, ends here, since the end of the line carries NONE and not
    // TEXT. So does "12", while "0x12" has the TEXT flag and goes on to the lookup.
    if ((Console_arg_type & CONSOLE_ARG_TEXT) == 0)
    {
        console_printf("Invalid keyword '%s'\n", Console_arg);
        return -1;
    }
    if (Console_debug)
    {
        console_printf("Searching for command '%s'\n", Console_arg);
    }
    console_command* entry = console_find(Console_arg);
    if (entry == nullptr)
    {
        console_printf("Unknown command '%s'\n", Console_arg);
        return -1;
    }
    if (!entry->enabled)
    {
        console_printf("Skipping disabled command '%s'\n", Console_arg);
        return 0;
    }
    set_mode(mode, entry->name);
    call_handler(entry);
    if (Console_abandoned)
    {
        return -1;
    }
    // In help and status modes a handler may leave its arguments unread, as log_asserts does, so a
    // tail there is no mistake worth reporting.
    if (mode == dispatch_mode::run)
    {
        report_unused_tail();
    }
    return 0;
}

} // namespace

int console_execute(const char* line)
{
    dispatcher_frame caller = save_frame();
    char buffer[CONSOLE_LINE_CHARS + 1];
    // Copied before any token is read, so the caller may pass text that sits in Console_arg, which
    // reading overwrites.
    str_copy(buffer, line != nullptr ? line : "", sizeof(buffer));
    Console_debug = false;
    console_args_begin(buffer);
    int result = dispatch(buffer);
    // Must come before the return: until then Console_rest can point into the local buffer.
    restore_frame(caller);
    return result;
}
