#include "platform/tool_signals.h"

#include "platform/win32/win32_handle.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform
{

// Windows has no signals to set right; what a tool must settle first here is different:
// - the standard streams are binary, so the tool's output and the bytes it is given are the same
//   on every system (text mode would turn each line end into CR LF);
// - a fault or a missing disk ends the tool with its status instead of a dialog that waits for a
//   click nobody gives on a build machine.
void tool_signals_init()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

} // namespace platform
