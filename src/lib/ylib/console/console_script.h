// Console scripts: text files of console lines.
//
// The name's extension becomes ".txt"; when no such file opens, ".script" is tried. Lines are
// trimmed; every line that is left goes to console_execute as plain text. Around them:
//
//   ##XBOX           lines up to "##...END" are skipped (a "##" line not ending in "PC")
//   # DEBUG          lines up to "#...END" are skipped (a "#" line not ending in "RELEASE")
//   // text          ignored
//   /* text          ignored, and so is every line up to and including one with "*/"
//
// A line that fails prints "Error processing script line <run> (<line>): '<text>'\n" with the
// count of lines run (from 1) and the line's number in the file; the script goes on. A line of
// 256 characters or more ends the script with "Script line <line> is 256 characters or longer;
// the script ends there\n", and counts as an error. Scripts may run scripts, up to
// CONSOLE_SCRIPT_MAX_DEPTH deep.
#pragma once

constexpr int CONSOLE_SCRIPT_MAX_DEPTH = 16;

// False when no file opens (after the not-found message) or the nesting is too deep.
bool console_run_script(const char* file_name);

// Script errors since the process started: lines that failed, scripts (also nested ones) that
// were not found or nested too deep. A host that runs a script tells its caller from this
// whether the script went through cleanly, which the runner's answer alone does not say.
unsigned console_script_error_count();
