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
// - SIGINT, SIGTERM and SIGHUP, where they have their default action, still end the tool, but
//   first send SIGTERM to the children it runs (process_start). Each child leads a process group
//   of its own, which the terminal's Ctrl-C never reaches: an interrupted tool would otherwise
//   leave its clients running on their own. (On Windows the child's job ends with the tool.)
// Children started through process_start get every signal back at its default.
void tool_signals_init();

} // namespace platform
