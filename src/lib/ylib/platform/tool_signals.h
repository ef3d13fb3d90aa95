// The signal dispositions a command-line tool starts from.
#pragma once

namespace platform
{

// Called first thing in a tool's main:
// - SIGCHLD back to its default action. A parent that ignores it passes that on, and then the
//   system reaps every child by itself, so no child's exit status could ever be read.
// - SIGXFSZ ignored. A write past the file size limit (ulimit -f) then fails with "File too
//   large" and is reported like any failed write, instead of ending the tool midway with a core
//   dump and no word of why.
// Children started through process_start get every signal back at its default.
void tool_signals_init();

} // namespace platform
