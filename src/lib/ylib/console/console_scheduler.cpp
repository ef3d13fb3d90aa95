// "scheduler": the job scheduler's entry. This library starts no job threads, so the command
// only says so; it changes nothing whatever it is given.
#include "console/console_builtins.h"
#include "console/console_command.h"
#include "console/console_execute.h"
#include "console/console_list.h"
#include "console/console_output.h"

extern const char Console_scheduler_entries = 0;

CONSOLE_ENTRY(scheduler, "scheduler", "set scheduler on, off, or serial execution", CONSOLE_KIND_COMMAND)
{
    if (Console_help)
    {
        console_print_help(&scheduler_console_record);
    }
    if (Console_run || Console_status)
    {
        console_print("scheduler: no job threads are running; jobs run serially on the calling thread\n");
    }
}
