#include "platform/tool_signals.h"

#include "platform/posix/running_groups.h"

#include <csignal>
#include <initializer_list>
#include <signal.h>

namespace platform
{
namespace
{

// The tool ends as the signal asked, but not alone: the clients it runs are told to end first.
// SIGTERM, whatever ended the tool: a shell's background jobs ignore SIGINT, and a client's own
// helpers are such jobs.
void end_with_children(int signal_number)
{
    posix::running_groups_signal(SIGTERM);
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number); // delivered once this handler returns, with the default action
}

// Only where the signal still has its default action: one the tool was started with ignored
// (nohup, a background job) stays ignored.
void end_with_children_on(int signal_number)
{
    struct sigaction current
    {
    };
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
    {
        return;
    }
    struct sigaction handler
    {
    };
    handler.sa_handler = end_with_children;
    ::sigemptyset(&handler.sa_mask);
    ::sigaction(signal_number, &handler, nullptr);
}

} // namespace

void tool_signals_init()
{
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    {
        end_with_children_on(signal_number);
    }
}

} // namespace platform
