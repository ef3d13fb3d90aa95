#include "platform/tool_signals.h"

#include "platform/standard_streams.h"
#include "platform/win32/win32_handle.h"

namespace platform
{

// Windows has no signals to set right; what a tool must settle first here is different:
// - the standard streams carry bytes as they are (platform/standard_streams.h), so the tool's
//   output and the bytes it is given are the same on every system;
// - a fault or a missing disk ends the tool with its status instead of a dialog that waits for a
//   click nobody gives on a build machine.
void tool_signals_init()
{
    standard_streams_binary();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

} // namespace platform
