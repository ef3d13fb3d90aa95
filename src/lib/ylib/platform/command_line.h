// The one command line a Windows program receives in place of an argument vector.
//
// A Windows child gets a single text; its C runtime splits it back into argv. The text made here
// splits back into exactly the entries given, by the rules that runtime follows:
// - an entry without blanks, tabs, line ends or quotes goes as it is; any other (or an empty
//   one) goes inside quotes;
// - inside quotes, a quote is written as \" and the backslashes right before a quote (or before
//   the closing quote) are doubled; other backslashes stand for themselves;
// - the program name (the first entry) is split by a simpler rule, quotes without escapes, so it
//   is only quoted, never escaped; a name holding a quote cannot be passed and is refused.
#pragma once

#include <string>

namespace platform
{

// False (and out untouched) when argv is empty or its first entry holds a quote.
bool windows_command_line(const char* const* argv, std::string* out);

} // namespace platform
