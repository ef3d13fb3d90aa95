// Texts from files (pack entry names, the strings of a target) shown on a terminal: a control
// byte in a name must not move the cursor, ring the bell or start an escape sequence, and a
// line feed must not make one line look like two. The tools print names through this.
#pragma once

#include <string>
#include <string_view>

// The text with every byte below 0x20 and 0x7F (DEL) written as an escape: \n, \r, \t, \a
// and \xHH for the others (ESC is \x1b); with quote set, '"' becomes \". Every other byte stays
// as it is, so printable names (and UTF-8 text) print unchanged.
std::string printable_text(std::string_view text, bool quote = false);
