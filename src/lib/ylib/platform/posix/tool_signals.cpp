#include "platform/tool_signals.h"

#include <csignal>

namespace platform
{

void tool_signals_init()
{
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace platform
