// The files that hold the library's own console entries. Each entry registers itself from a
// static constructor, but a static library only links a file that something refers to: the
// dispatcher refers to one marker per file, so every program that runs console lines has them.
#pragma once

extern const char Console_list_entries;
extern const char Console_search_entries;
extern const char Console_window_entries;
extern const char Console_script_entries;
extern const char Console_error_entries;
extern const char Console_scheduler_entries;
