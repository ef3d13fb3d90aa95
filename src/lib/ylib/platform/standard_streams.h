// The standard streams as a tool starts with them.
#pragma once

namespace platform
{

// Called first thing in a tool's main: standard input, output and error carry bytes as they are
// (on Windows the C runtime would otherwise turn each line end into CR LF, so a tool's output
// would differ from the same tool's elsewhere), and standard error is unbuffered, as it is on
// POSIX systems, so that its lines keep their order with standard output's. Nothing to do on
// POSIX systems.
void standard_streams_binary();

} // namespace platform
