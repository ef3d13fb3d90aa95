// The console's dispatcher: one line in, one entry called.
//
// A line is a name and its arguments (console/console_args.h). In front of the name:
//   | "debug"        | trace the dispatch and every argument read                    |
//   | "?"            | status: the entry reports its value; "?" alone lists all      |
//   | "help", "man"  | help: the entry prints its usage; alone they list all         |
// A "?" anywhere after the name asks for help as well. The called handler tells what it is to
// do from exactly one of Console_run, Console_status, Console_help.
#pragma once

extern bool Console_run;
extern bool Console_help;
extern bool Console_status;
extern bool Console_debug;

// At most CONSOLE_LINE_CHARS characters of the line are taken.
constexpr int CONSOLE_LINE_CHARS = 259;

// Runs the line as plain text (never as a format).
//   | an entry ran (also a disabled one, which is skipped)   | 0  |
//   | a listing ("?", "help" or "man" alone)                 | 0  |
//   | the name is not text: "Invalid keyword '%s'\n"         | -1 |
//   | no such entry: "Unknown command '%s'\n"                | -1 |
//   | an argument error abandoned the command                | -1 |
// In run mode, tokens the handler left unread are reported as an ignored tail. Nested calls
// (a script run by a command) leave the caller's reading position and modes as they were.
int console_execute(const char* line);
