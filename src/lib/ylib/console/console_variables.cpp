/*
 * Shared bodies for the handlers of console variables. The value comes in as a copy and goes back
 * as the answer, so nothing changes until the caller stores it.
 */
#include "console/console_variables.h"

#include "console/console_args.h"
#include "console/console_execute.h"
#include "console/console_output.h"

bool console_bool_variable(const char* name, const char* help_name, bool value)
{
    bool show_usage = false;
    bool show_status = false;
    if (Console_run)
    {
        // CONSOLE_ARG_NONE is in the mask so that a bare name succeeds and reaches the toggle
        // below; false is left for an argument of the wrong kind.
        if (!console_next_arg(CONSOLE_ARG_TRUE | CONSOLE_ARG_FALSE | CONSOLE_ARG_NONE, true))
        {
            show_usage = true;
        }
        else if (Console_arg_type & CONSOLE_ARG_TRUE)
        {
            value = true;
        }
        else if (Console_arg_type & CONSOLE_ARG_FALSE)
        {
            value = false;
        }
        else
        {
            value = !value;
            show_status = true;
        }
    }
    if (Console_help || show_usage)
    {
        console_printf("Usage: %s [bool]\nSets/toggles %s.\n", name, help_name);
    }
    // Printed after the change, so toggling a false variable reports TRUE.
    if (Console_status || show_status)
    {
        console_printf("%s is %s\n", name, value ? "TRUE" : "FALSE");
    }
    return value;
}

int32_t console_int_variable(const char* name, const char* help_name, int32_t value)
{
    bool show_usage = false;
    bool show_status = false;
    if (Console_run)
    {
        if (!console_next_arg(CONSOLE_ARG_INT | CONSOLE_ARG_NONE, true))
        {
            show_usage = true;
        }
        else if (Console_arg_type & CONSOLE_ARG_INT)
        {
            value = Console_int_arg;
        }
        else
        {
            // An integer has nothing to toggle, so a bare name only shows it.
            show_status = true;
        }
    }
    if (Console_help || show_usage)
    {
        console_printf("Usage: %s [int]\nSets %s.\n", name, help_name);
    }
    if (Console_status || show_status)
    {
        console_printf("%s is %d\n", name, value);
    }
    return value;
}
