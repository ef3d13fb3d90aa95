#include "base/ylib_exit.h"

#include "base/y_error.h"
#include "platform/debug_output.h"

#include <cstdio>

namespace
{

ylib_exit_handler Ylib_exit_handlers[YLIB_MAX_EXIT_HANDLERS];
uint32_t Ylib_exit_handler_count = 0;

} // namespace

bool ylib_register_exit_handler(ylib_exit_handler handler)
{
    if (Ylib_exit_handler_count >= YLIB_MAX_EXIT_HANDLERS)
    {
        return false;
    }
    Ylib_exit_handlers[Ylib_exit_handler_count++] = handler;
    return true;
}

uint32_t ylib_exit_handler_count()
{
    return Ylib_exit_handler_count;
}

void ylib_exit(int32_t code)
{
    // The count is read again after each call, so a handler that changes the table never sends
    // the walk past its end.
    uint32_t i = Ylib_exit_handler_count;
    while (i > 0)
    {
        --i;
        if (Ylib_exit_handlers[i] != nullptr)
        {
            Ylib_exit_handlers[i]();
        }
        if (i > Ylib_exit_handler_count)
        {
            i = Ylib_exit_handler_count;
        }
    }
    debug_notice("\n\n%s: Calling _exit(%d)...\n\n", "ylib_exit", code);
    // debug_print writes through stdio; its line must not be lost with the unflushed buffers.
    std::fflush(stdout);
    platform::immediate_exit(code);
}
