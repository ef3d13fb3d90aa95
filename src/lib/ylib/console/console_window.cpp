/*
 * Keeps the console window's state, the history of lines and the shutdown that saves and clears
 * them. A static initialiser gives console_shutdown to the error layer before main runs. The
 * entries at the end change the same globals that a host reads.
 */
#include "console/console_window.h"

#include "base/str.h"
#include "base/y_error.h"
#include "cfile/cfile.h"
#include "console/console_args.h"
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_list.h"
#include "console/console_output.h"
#include "console/console_variables.h"

#include <cstring>

bool Console_active = true;
bool Console_window_open = false;
int32_t Console_offset_x = 25;
uint8_t Console_bg_color[4] = {16, 16, 16, 128};
bool Console_history_saving = false;

namespace
{

char History[CONSOLE_HISTORY_ENTRIES][CONSOLE_HISTORY_LINE_SIZE];
// Entries in use, from History[0] up; it is also the slot the next line goes to.
int32_t History_count = 0;

bool write_history()
{
    bool was_locked = cf_sync_access_locked();
    cf_set_sync_access_locked(false);
    cf_handle* file = cf_open("console_history", "wb", 0, false, -1);
    if (was_locked)
    {
        cf_set_sync_access_locked(true);
    }
    if (file == nullptr)
    {
        return false;
    }
    // An empty history writes -1 and no entries.
    int32_t last = console_history_last();
    bool written = cf_write(&last, sizeof(last), file) == sizeof(last);
    for (int32_t i = 0; i <= last && written; ++i)
    {
        written = cf_write_string(History[i], file);
    }
    // The close stands first so that it also happens after a failed write.
    return cf_close(file) && written;
}

// The error channel cannot call up into the console; it is handed the shutdown at start-up.
[[maybe_unused]] const bool Shutdown_hooked = (y_error_set_console_shutdown_hook(console_shutdown), true);

} // namespace

void console_history_add(const char* line)
{
    if (History_count == CONSOLE_HISTORY_ENTRIES)
    {
        // With 64 entries, 1 to 63 move to 0 to 62 and the new line takes slot 63. The ranges
        // overlap, hence memmove.
        std::memmove(History[0], History[1], sizeof(History[0]) * (CONSOLE_HISTORY_ENTRIES - 1));
        --History_count;
    }
    str_copy(History[History_count++], line != nullptr ? line : "", CONSOLE_HISTORY_LINE_SIZE);
}

int32_t console_history_last()
{
    return History_count - 1;
}

const char* console_history_entry(int32_t index)
{
    return index >= 0 && index < History_count ? History[index] : "";
}

void console_history_clear()
{
    // The old texts stay in the array, but console_history_entry no longer answers them.
    History_count = 0;
}

void console_shutdown()
{
    // A later call finds the flag cleared and does not write the history again.
    if (!Console_active)
    {
        return;
    }
    if (Console_history_saving)
    {
        write_history();
    }
    console_text_clear();
    Console_active = false;
}

extern const char Console_window_entries = 0;

CONSOLE_ENTRY(console_offset_x, "console_offset_x", "Sets Console_offset_x", CONSOLE_KIND_INT)
{
    Console_offset_x = console_int_variable("console_offset_x", "Console_offset_x", Console_offset_x);
}

CONSOLE_ENTRY(console_close, "console_close", "Close the console", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print_help(&console_close_console_record);
    }
    if (Console_run)
    {
        Console_window_open = false;
        console_text_clear();
    }
}

CONSOLE_ENTRY(console_set_bg_color, "console_set_bg_color", "Set the background color for the console",
              CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print("Usage: console_set_bg_color <red> <green> <blue> [alpha]\n");
    }
    if (!Console_run)
    {
        return;
    }
    // Filled aside and copied at the end, so a missing component leaves no half-set colour. Alpha
    // starts from the current one, which stays when none is given.
    uint8_t color[4] = {0, 0, 0, Console_bg_color[3]};
    for (int i = 0; i < 3; ++i)
    {
        if (!console_next_arg(CONSOLE_ARG_INT))
        {
            return; // abandoned: the colour stays as it was
        }
        // Only the low 8 bits are kept: 256 becomes 0 and -1 becomes 255.
        color[i] = static_cast<uint8_t>(Console_int_arg);
    }
    if (console_next_arg(CONSOLE_ARG_INT, true))
    {
        color[3] = static_cast<uint8_t>(Console_int_arg);
    }
    std::memcpy(Console_bg_color, color, sizeof(color));
}
