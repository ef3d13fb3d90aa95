// Child processes with their three standard streams redirected to anonymous pipes.
//
// Calling order: spawn_process, then wait_for_exit, then read_pipe on each read end that was
// asked for, then close_process, then the caller closes the read ends it took.
//
//     int out, err;
//     process_record* child = spawn_process(args, nullptr, &out, &err);
//     if (child != nullptr)
//     {
//         uint32_t code = wait_for_exit(child);
//         read_pipe(text, sizeof(text), out, nullptr);
//         ...
//         close_process(child);
//         handle_close(out); handle_close(err);
//     }
//
// A child is started from an argument vector and never through a shell (see arg_vector.h). At
// most PROCESS_POOL_SIZE children are in use at once (process_pool.h).
//
// wait_for_exit drains both output pipes while it waits, so a child that prints more than a pipe
// holds cannot block forever on a full pipe. It keeps the first CAPTURE_SIZE characters of each
// stream in the record, and read_pipe on that parent end hands them out first, as if the pipe had
// been large enough; anything beyond them is read and dropped. No read or write of a child's pipe
// ever waits: a pipe is read only for what it holds, each look takes a bounded amount, and
// nothing is written back into a pipe that processes the child started may still keep full.
//
// Each child runs in a process group of its own (see platform/process.h); a bounded wait that
// runs out stops the whole group, so what the child started ends with it.
//
// Reports (y_error_report, source path os/spawn): "Failed to create output pipe!" and "Failed to
// create input pipe!" when the system has no pipe left; the spawn goes on with that pipe's ends
// invalid. Nothing else is reported: a program that cannot be started only answers null.
#pragma once

#include "platform/process.h"
#include "source_control/arg_vector.h"

#include <cstddef>
#include <cstdint>

// Ownership flags: which parent ends the caller took (close_process leaves those open).
constexpr uint8_t PROCESS_OWNS_STDIN = 1u << 0;
constexpr uint8_t PROCESS_OWNS_STDOUT = 1u << 1;
constexpr uint8_t PROCESS_OWNS_STDERR = 1u << 2;

// Characters of each output stream that wait_for_exit keeps for read_pipe.
constexpr size_t CAPTURE_SIZE = 4095;

struct process_record
{
    int process = platform::INVALID_HANDLE;
    // The child's first thread: on this system its id is the process id.
    int thread = platform::INVALID_HANDLE;
    int child_stdin_read = platform::INVALID_HANDLE;
    int parent_stdin_write = platform::INVALID_HANDLE;
    int parent_stdout_read = platform::INVALID_HANDLE;
    int child_stdout_write = platform::INVALID_HANDLE;
    int parent_stderr_read = platform::INVALID_HANDLE;
    int child_stderr_write = platform::INVALID_HANDLE;
    uint8_t ownership_flags = 0;
    // Once reaped, a child's id may belong to another process: the code is kept here instead.
    bool exited = false;
    uint32_t exit_code = 0;
    // What wait_for_exit kept of each output stream, for read_pipe on its parent end.
    struct kept_output
    {
        char text[CAPTURE_SIZE];
        size_t length = 0;
        size_t handed_out = 0;
    };
    kept_output kept_stdout;
    kept_output kept_stderr;
};

struct pipe_pair
{
    int read_end = platform::INVALID_HANDLE;
    int write_end = platform::INVALID_HANDLE;
};

// Both answer the pair with both ends invalid after reporting when the system refuses a pipe.
// Neither end is inherited by any child except as a standard stream it is given.
pipe_pair create_output_pipe();
pipe_pair create_input_pipe();

// Starts the child with the given standard handles (INVALID_HANDLE: the null device).
// creation_flags bit 3 asks for a console window of the child's own; children here have no
// windows, so the flags are accepted and ignored. working_folder null: the parent's folder.
//
// | situation                                    | answers                                       |
// |----------------------------------------------|-----------------------------------------------|
// | started                                      | its record, in use until close_process        |
// | no free record                               | null                                          |
// | spoiled or empty vector, program not found,  | null; the record goes back to the pool        |
// | not executable, bad working folder           |                                               |
process_record* create_process(const arg_vector& args, int stdin_handle, int stdout_handle, int stderr_handle,
                               uint32_t creation_flags, const char* working_folder);

// Makes the pipes (input, output, error), hands the parent ends to the places given (null: kept by
// the record, closed by close_process) and starts the child. The input pipe is made only for a
// caller that takes its write end; otherwise the child's standard input is the null device, so a
// child that reads it finds its end at once instead of waiting for input nobody will write. On
// null, the pipes are closed again, except the ends already handed out, which stay the caller's.
process_record* spawn_process(const arg_vector& args, int* parent_stdin_write, int* parent_stdout_read,
                              int* parent_stderr_read);

// Answered instead of an exit code when the child's status cannot be read: it is no child of
// ours, or the system reaped it by itself (a process that ignores SIGCHLD, which a parent may
// pass on). Never 0: a status nobody saw is no success. Real codes are below 256.
constexpr uint32_t EXIT_CODE_UNKNOWN = 0xFFFFFFFFu;
// Answered by wait_for_exit_within when the child still ran at the bound; it was killed.
constexpr uint32_t EXIT_CODE_TIMED_OUT = 0xFFFFFFFEu;

// Waits until the child has ended and answers its exit code, or EXIT_CODE_UNKNOWN. Asking again
// answers the same code.
uint32_t wait_for_exit(process_record* record);

// The same, but once the child has run for the given milliseconds (counted from this call) it is
// killed and reaped, and the answer is EXIT_CODE_TIMED_OUT.
uint32_t wait_for_exit_within(process_record* record, uint64_t milliseconds);

// Takes what the pipe holds right now, never waiting for more: at most size - 1 bytes, then a
// terminator; size must be at least 1. remaining (may be null) receives the bytes still waiting.
// On a parent end of a child that was waited for, only what the wait kept is given (and counted):
// later bytes come from processes that outlived the child.
//
// | situation              | answers | buffer              |
// |------------------------|---------|---------------------|
// | pipe empty             | true    | empty               |
// | cannot peek (no pipe)  | true    | empty               |
// | read fails             | false   | empty               |
bool read_pipe(char* buffer, size_t size, int pipe_handle, size_t* remaining);

// Closes the child's ends and the parent ends the caller did not take, lets go of the child
// (a child still running goes on running) and returns the record to the pool.
void close_process(process_record* record);
