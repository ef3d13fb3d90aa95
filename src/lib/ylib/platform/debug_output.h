// Debugger output and debugger breaks.
//
// On Windows the library writes its Y_ERROR and debug lines to the debugger's output window,
// which nobody sees unless a debugger is attached. Here the same text goes to stderr when a
// debugger is attached (TracerPid in /proc/self/status) or when YLIB_DEBUG_OUTPUT says where it
// should go ("stderr", or a file name to append to); otherwise it goes nowhere.
#pragma once

namespace platform
{

// True when a debugger (any tracer) is attached to this process.
bool debugger_attached();

// Sends text to the debugger output as described above. Never fails visibly.
void debug_output_write(const char* text);

// Stops in the attached debugger (SIGTRAP). Without a debugger this ends the process.
void debug_break();

// Ends the process at once with the given status, without running exit handlers.
[[noreturn]] void immediate_exit(int status);

// Re-reads YLIB_DEBUG_OUTPUT and the tracer state; for tests that change the environment.
void debug_output_reset();

} // namespace platform
