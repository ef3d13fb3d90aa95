/*
 * Runs a text file of console lines, either for a host through console_run_script or for the
 * "script" command. A script is opened under one of two extensions, then read line by line; a
 * filter drops block markers, skipped blocks, comments and blanks, and the rest goes to
 * console_execute. A line may itself start another script, so the parser and filter are locals of
 * each run, while the nesting depth and the error total are shared by all runs.
 */
#include "console/console_script.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_output.h"
#include "parse/text_parser.h"

#include <cstring>

// Without extern, a const at namespace scope is private to its source file; this form lets other
// files refer to it.
extern const char Console_script_entries = 0;

namespace
{

constexpr size_t SCRIPT_LINE_SIZE = 256;
constexpr size_t SCRIPT_NAME_SIZE = 260;

int Script_depth = 0;
// Never reset, so a host that wants the errors of one script compares the count before and after
// it.
unsigned Script_errors = 0;

// The scripts are read synchronously whatever the file layer's streaming lock says.
int open_unlocked(text_parser& parser, const char* name)
{
    bool was_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    int result = parser.open(name);
    // Put back only if it was set, and whether or not the open worked, so the caller finds the
    // lock as it left it.
    if (was_locked)
    {
        cf_set_sync_access_locked(true);
    }
    return result;
}

bool open_script(text_parser& parser, const char* file_name)
{
    char name[SCRIPT_NAME_SIZE];
    if (path_set_extension(name, sizeof(name), file_name, ".txt") && open_unlocked(parser, name) == 0)
    {
        return true;
    }
    path_set_extension(name, sizeof(name), file_name, ".script");
    if (open_unlocked(parser, name) == 0)
    {
        return true;
    }
    console_printf(
        "Couldn't find script file '%s'\n This could mean that you're looking for a filenames/extensions "
        "that are not \"legal\"\n",
        name);
    return false;
}

bool ends_with(const char* line, const char* suffix)
{
    size_t length = std::strlen(line);
    size_t suffix_length = std::strlen(suffix);
    // The length test comes first, as a line shorter than the suffix would make the pointer start
    // before the line.
    return length >= suffix_length && std::strcmp(line + length - suffix_length, suffix) == 0;
}

// What the block and comment lines leave to run.
struct script_filter
{
    bool skip_platform = false;
    bool skip_configuration = false;
    bool in_comment = false;

    // A "#" line switches its skip on when it names another block, off at its "END".
    static void block_line(const char* line, const char* keep_suffix, bool& skip)
    {
        // Nothing counts nesting: after "##XBOX" a further "##" line leaves the skip on, and the
        // first one ending in "END" clears it.
        if (ends_with(line, "END"))
        {
            skip = false;
        }
        else if (!skip && !ends_with(line, keep_suffix))
        {
            skip = true;
        }
    }

    bool runs(const char* line)
    {
        // Tested before the single "#", which would match these lines too. Both marker tests
        // precede the skip test, or the "END" that closes a skipped block would go unseen.
        if (line[0] == '#' && line[1] == '#')
        {
            block_line(line, "PC", skip_platform);
            return false;
        }
        if (line[0] == '#')
        {
            block_line(line, "RELEASE", skip_configuration);
            return false;
        }
        // Comment marks inside a skipped block are not looked at, so they neither open nor close a
        // comment.
        if (skip_platform || skip_configuration)
        {
            return false;
        }
        if (line[0] == '/' && line[1] == '/')
        {
            return false;
        }
        if (in_comment)
        {
            in_comment = std::strstr(line, "*/") == nullptr;
            return false;
        }
        if (std::strstr(line, "/*") != nullptr)
        {
            in_comment = true;
            return false;
        }
        return line[0] != '\0';
    }
};

void run_lines(text_parser& parser)
{
    script_filter filter;
    int lines_run = 0;
    char raw[SCRIPT_LINE_SIZE];
    char line[SCRIPT_LINE_SIZE];
    // Taken before each read, so that a message names the line just read and not the one the
    // parser has moved on to.
    int32_t physical_line = parser.line();
    while (parser.read_line(raw, sizeof(raw)))
    {
        str_trim_copy(line, raw);
        if (filter.runs(line))
        {
            ++lines_run;
            if (console_execute(line) != 0)
            {
                ++Script_errors;
                console_printf("Error processing script line %d (%d): '%s'\n", lines_run, physical_line,
                               line);
            }
        }
        physical_line = parser.line();
    }
    // The line buffer is fixed; a longer line ends the script, which must not look like its end.
    if (!parser.at_end())
    {
        ++Script_errors;
        console_printf("Script line %d is %zu characters or longer; the script ends there\n", physical_line,
                       SCRIPT_LINE_SIZE);
    }
}

} // namespace

bool console_run_script(const char* file_name)
{
    if (file_name == nullptr || file_name[0] == '\0')
    {
        return false;
    }
    // A script that runs itself would otherwise recurse until the stack is gone.
    if (Script_depth >= CONSOLE_SCRIPT_MAX_DEPTH)
    {
        console_printf("Scripts nested too deep, not running '%s'\n", file_name);
        ++Script_errors;
        return false;
    }
    text_parser parser;
    if (!open_script(parser, file_name))
    {
        ++Script_errors;
        return false;
    }
    // Raised only once the file is open, so the early returns above have nothing to undo.
    ++Script_depth;
    run_lines(parser);
    --Script_depth;
    parser.close();
    // True means the script was opened and read; failed lines show only in the error count.
    return true;
}

namespace
{

// File names keep their case: a word argument is lower-cased, so the name is taken as typed
// (without the quotes of a quoted one).
void script_name_from_argument(char* name, size_t size)
{
    const char* typed = Console_arg_typed;
    if (typed[0] != '"')
    {
        str_copy(name, typed, size);
        return;
    }
    str_copy(name, Console_arg, size);
}

} // namespace

unsigned console_script_error_count()
{
    return Script_errors;
}

CONSOLE_ENTRY(script, "script", "Runs a console script file (.txt)", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print("Usage: script <scriptfilename>\n");
    }
    if (!Console_run)
    {
        return;
    }
    // CONSOLE_ARG_NONE lets a bare "script" through to the empty-argument test below, which
    // answers with the usage.
    if (!console_next_arg(CONSOLE_ARG_TEXT | CONSOLE_ARG_NONE))
    {
        return;
    }
    if (Console_arg[0] == '\0')
    {
        console_print("Usage: script <scriptfilename>\n");
        return;
    }
    // The script's own lines read their arguments through the same globals, so the name gets its
    // own buffer.
    char name[SCRIPT_NAME_SIZE];
    script_name_from_argument(name, sizeof(name));
    console_run_script(name);
}
