// A thin client of the source control program: every operation is one or more runs of the
// client, judged by its exit code and what it printed. No connection, server, user or workspace
// option is ever given; the client finds those itself.
//
// The client is "p4", found on PATH; the environment variable YLIB_P4, when set and not empty,
// names another program (read at each run).
//
// Every run gets an argument vector, never one command line: a file name is one argument however
// many blanks or quotes it holds, and a name that begins with a dash is given as "./-name" so the
// client cannot take it for an option. The commands run, for a file F (rendered as in
// arg_vector.h; "-c N" appears when P4_changelist is N, never on "sync"):
//
// | operation                      | runs                                   |
// |--------------------------------|----------------------------------------|
// | p4_is_opened(F, false)         | p4 opened P                            |
// | p4_is_opened(F, true)          | p4 opened -c N P                       |
// | p4_edit(F, lock, sync first)   | p4 sync P; p4 edit -c N P; p4 lock -c N P |
// | p4_add(F, 0, false)            | p4 add -c N F                          |
// | p4_add(F, type, lock)          | p4 add -c N -t TYPE F, or -t TYPE+l    |
// | p4_revert(F)                   | p4 revert -c N F                       |
//
// where P is get_depot_path(F), cut at its first blank. A step that exits non-zero fails the
// operation and no later step runs. p4_edit also fails when the client refused in text only:
// "file(s) not on client" on its error output or "can't edit exclusive file already opened" on its
// standard output.
//
// Every run is bounded: a client still running after p4_timeout_seconds() is killed and its step
// fails. Its standard input is the null device, so a client that asks for input (a password, a
// confirmation) finds none instead of waiting for ever. A run whose exit status cannot be read
// (SIGCHLD ignored) fails too. P4_failure_text says which of these happened.
//
// The state below is process-wide and unlocked: operations must not run at the same time.
#pragma once

#include "source_control/arg_vector.h"

#include <cstddef>
#include <cstdint>

// Changelist given to every command but "sync"; -1: none.
extern int32_t P4_changelist;
// Prefix of relative file names in get_depot_path; empty: none.
extern char P4_client_root[260];
// Where p4_with_changelist builds its answer.
extern char P4_changelist_command[256];
// What the last run printed on its standard output and error output (first 4095 characters).
extern char P4_stdout_text[4096];
extern char P4_stderr_text[4096];
// Why the last run failed when the client's own exit code does not tell: "The Perforce command
// '<command>' did not end within <N> seconds (YLIB_P4_TIMEOUT) and was stopped." or "The exit
// status of the Perforce command '<command>' could not be read.", "The Perforce client '<program>'
// was not found on PATH." or "The Perforce client '<program>' could not be started."; empty after
// any other run.
extern char P4_failure_text[512];
// The last vector run, rendered as arg_vector::render shows it, for messages and tests.
extern char P4_last_command[4096];

// p4_file_type[i] for the type index of p4_add; index 0 lets the client choose.
constexpr int P4_FILE_TYPE_COUNT = 8;
extern const char* const p4_file_type[P4_FILE_TYPE_COUNT];

// Writes the path to give the client for a file name into out:
// - the name (from offset on) ends at its first blank;
// - a depot name ("//...") or a drive path ("X:...") is taken as it is, any other name is relative
//   and gets P4_client_root and "/" in front;
// - every backslash after the client root becomes a slash.
// A path that does not fit out is reported (source_control/source_control) and out is empty.
void get_depot_path(const char* file, size_t offset, char* out, size_t out_size);

// The command text with its changelist option ("edit -c 12"), built in P4_changelist_command; the
// command itself when no changelist is set or the command is "sync" (any case).
const char* p4_with_changelist(const char* command);

// Runs the client with the command, its changelist option (only when a file is given) and the
// file. True when the client ran and exited with 0; fills P4_stdout_text and P4_stderr_text.
bool p4_run(const char* command, const char* file);

// The same for a complete vector that already starts with the program.
bool p4_run_line(const arg_vector& line);

bool p4_is_opened(const char* file, bool use_changelist);
bool p4_edit(const char* file, bool lock, bool sync_first);
// Type index 8 or more: false, and nothing runs.
bool p4_add(const char* file, int type_index, bool lock);

// Takes back what the client opened the file for (an add that must not stay pending): runs
// "revert" with the changelist option and the file as it is given.
bool p4_revert(const char* file);

// The program every run starts: YLIB_P4, or "p4".
const char* p4_program();

// Seconds a run may take: YLIB_P4_TIMEOUT when it is a positive number (fractions allowed),
// P4_DEFAULT_TIMEOUT_SECONDS otherwise (read at each run).
constexpr double P4_DEFAULT_TIMEOUT_SECONDS = 300;
double p4_timeout_seconds();
// False when YLIB_P4_TIMEOUT is set to something else than such a number, so a tool can say that
// the default applies instead of the value the user meant.
bool p4_timeout_setting_is_usable();
