/*
 * Turns the registry into readable listings, in the registry's name order: straight to the
 * console, into a file, or as lines of fixed width handed to a callback. The two commands at the
 * end run the file and tty forms, while the console form is what the dispatcher calls for a bare
 * "?" or "help". Nothing here changes the registry.
 */
#include "console/console_list.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_output.h"

#include <cstring>

void console_list()
{
    console_print("Available functions:\n");
    for (int i = 0; i < Console_num_commands; ++i)
    {
        const console_command* entry = Console_commands[i];
        if (entry->help != nullptr)
        {
            console_printf(" %s - %s\n", entry->name, entry->help);
        }
        else
        {
            console_printf(" %s\n", entry->name);
        }
    }
}

void console_print_help(const console_command* entry)
{
    if (entry->help != nullptr)
    {
        console_printf("%s\n", entry->help);
    }
}

bool console_write_list_file(const char* file_name)
{
    cf_handle* file = cf_open(file_name, "wt", 0, false, -1);
    if (file == nullptr)
    {
        return false;
    }
    bool written = true;
    for (int i = 0; i < Console_num_commands && written; ++i)
    {
        const console_command* entry = Console_commands[i];
        written = entry->help != nullptr ? cf_printf(file, "%s - %s\n", entry->name, entry->help)
                                         : cf_printf(file, "%s\n", entry->name);
    }
    // cf_close stands first so that the file is closed even after a failed write; with the
    // operands swapped, && would skip it.
    return cf_close(file) && written;
}

namespace
{

size_t longest_name()
{
    size_t longest = 0;
    for (int i = 0; i < Console_num_commands; ++i)
    {
        size_t length = std::strlen(Console_commands[i]->name);
        longest = length > longest ? length : longest;
    }
    return longest;
}

} // namespace

// The line passed to the callback is a local buffer that is gone after the call, so a callback
// that keeps the text must copy it.
void console_tty_lines(void (*line_out)(const char* line, void* user_data), void* user_data)
{
    size_t help_column = longest_name() + 3;
    // The largest column kept is 76, which leaves a room of 3 and so 2 characters of text per
    // continuation line. That guarantees the loop below moves forward.
    if (help_column >= CONSOLE_TTY_COLUMNS - 2)
    {
        help_column = 0; // names this long leave no room: continuations start at the margin
    }
    for (int i = 0; i < Console_num_commands; ++i)
    {
        const console_command* entry = Console_commands[i];
        char full[1024];
        char name[256];
        str_lower_copy(name, sizeof(name), entry->name);
        str_format(full, sizeof(full), "%-*s- %s", static_cast<int>(help_column), name,
                   entry->help != nullptr ? entry->help : "");
        const char* piece = full;
        size_t indent = 0;
        while (true)
        {
            char line[CONSOLE_TTY_COLUMNS + 2];
            // Example with a help column of 44 and a text of 120 characters: the first line takes
            // 78 and the mark, leaving 42. The next has a room of 35, takes 34 and the mark, and
            // the last 8 fit on a third line.
            size_t room = CONSOLE_TTY_COLUMNS - indent;
            size_t length = std::strlen(piece);
            std::memset(line, ' ', indent);
            // A text that fills the room exactly goes out whole, without a mark; only a longer one
            // gives up its last column to the "|".
            if (length <= room)
            {
                str_copy(line + indent, piece, sizeof(line) - indent);
                line_out(line, user_data);
                break;
            }
            std::memcpy(line + indent, piece, room - 1);
            line[CONSOLE_TTY_COLUMNS - 1] = '|';
            line[CONSOLE_TTY_COLUMNS] = '\0';
            line_out(line, user_data);
            piece += room - 1;
            indent = help_column;
        }
    }
}

namespace
{

void discard_line(const char*, void*) {}

} // namespace

extern const char Console_list_entries = 0;

// The tty window these lines were built for has no counterpart here: the lines are built and
// dropped, so the command costs what it always did and shows nothing.

CONSOLE_ENTRY(print_to_tty, "print_to_tty", "Print out console commands to the tty window",
              CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print_help(&print_to_tty_console_record);
    }
    if (Console_run)
    {
        console_tty_lines(discard_line, nullptr);
    }
}

// The kind matters beyond listing: only for CONSOLE_KIND_COMMAND does the dispatcher lift the file
// layer's synchronous-access lock, and this handler opens a file.
CONSOLE_ENTRY(print_to_file, "print_to_file",
              "Print out console commands to the text file console_commands.txt", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print_help(&print_to_file_console_record);
    }
    if (Console_run)
    {
        console_write_list_file("console_commands.txt");
    }
}
