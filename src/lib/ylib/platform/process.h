// Child processes and anonymous pipes: the stand-ins for pipe handles, process creation and
// exit-code queries.
//
// A child is always started from an argument vector: the program is argv[0], found on PATH
// when it has no slash, and every other entry reaches the child as exactly one argument. No
// shell sees the vector and nothing re-splits it, so blanks, quotes and other shell characters
// in a file name stay part of that name.
//
// Handles are file descriptors and process ids; INVALID_HANDLE (-1, all bits set) means none.
//
// | operation            | answers                                                              |
// |----------------------|----------------------------------------------------------------------|
// | pipe_create          | true and both ends close-on-exec; false with both ends invalid       |
// | process_start        | the child's id, the child alone in a new process group (POSIX) or    |
// |                      | job (Win32); INVALID_HANDLE when the program cannot be started       |
// |                      | (not found, not executable, bad working folder)                      |
// | process_poll         | PROCESS_RUNNING, PROCESS_EXITED with its code, or PROCESS_UNKNOWN    |
// |                      | when the id is no child of ours (or was already reaped)              |
// | pipe_bytes_waiting   | bytes the pipe holds right now; -1 when the descriptor is no pipe    |
// | handle_read/write    | bytes moved, -1 on failure; a read of a pipe blocks when it is empty |
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

constexpr int INVALID_HANDLE = -1;

struct pipe_ends
{
    int read_end = INVALID_HANDLE;
    int write_end = INVALID_HANDLE;
};

// Both ends are close-on-exec: a child gets a pipe end only as one of its standard streams, so
// no child ever holds a pipe of another child open by accident.
bool pipe_create(pipe_ends* ends);

// Closes a descriptor; INVALID_HANDLE is ignored.
void handle_close(int handle);

long handle_read(int handle, void* buffer, size_t size);
// This process's standard input and output as handles for handle_read and handle_write. A read
// of standard input answers what has arrived (at least one byte), 0 at its end: a program that
// serves a peer over its standard streams reads each message as soon as it is there.
int standard_input_handle();
int standard_output_handle();
long handle_write(int handle, const void* buffer, size_t size);

long pipe_bytes_waiting(int handle);

// Waits until one of the handles has something to read or the time is up. Invalid handles in the
// list are skipped.
void pipes_wait_readable(const int* handles, int count, int milliseconds);

// Starts argv[0] with argv (terminated by a null entry), the parent's environment, the three given
// descriptors as its standard input, output and error (INVALID_HANDLE: the null device), in
// working_folder (null: the parent's current folder). The child starts with every signal at its
// default action and none blocked, whatever the parent ignores or blocks: a client must not
// inherit, say, an ignored SIGCHLD or SIGPIPE that it never asked for.
// The child starts a group of its own that every process it starts joins (a process group on
// POSIX, a job object on Win32), so process_kill can end them all. Being outside the tool's own
// group, it gets no signal the terminal sends the tool (Ctrl-C); when such a signal ends the tool,
// the child is ended with it (tool_signals_init on POSIX, the job's end on Win32).
int process_start(const char* const* argv, int stdin_handle, int stdout_handle, int stderr_handle,
                  const char* working_folder);

enum process_state
{
    PROCESS_RUNNING,
    PROCESS_EXITED,
    PROCESS_UNKNOWN,
};

// Asks without waiting whether the child has ended. Once PROCESS_EXITED has been answered the
// child is reaped and its id may be reused: never ask again for it. A child ended by a signal
// exits with 128 plus the signal number, as shells report it. PROCESS_UNKNOWN also answers a
// child the system reaped by itself, which it does while the process ignores SIGCHLD: its status
// is lost.
process_state process_poll(int process, uint32_t* exit_code);

// Gives up our claim on a child we no longer wait for: reaped now when it has ended already.
void process_release(int process);

// Ends the child and every process of its group at once (SIGKILL; on Win32 the job is
// terminated) and reaps the child. Only for a child that was never reported PROCESS_EXITED: its
// id cannot have been reused yet. A process that left the group on purpose (a new session of its
// own) is not reached.
void process_kill(int process);

} // namespace platform
