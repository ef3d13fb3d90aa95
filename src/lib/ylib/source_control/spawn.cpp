#include "source_control/spawn.h"

#include "base/y_error.h"
#include "platform/time.h"
#include "source_control/process_pool.h"

#include <cstdint>
#include <cstring>

namespace
{

// Reports carry the module's own source path and the line numbers its users know them by.
constexpr const char* SPAWN_SOURCE = "os/spawn";
constexpr int OUTPUT_PIPE_LINE = 58;
constexpr int INPUT_PIPE_LINE = 97;

// The parent's and the child's end are both close-on-exec from the start (pipe2), so there is
// no second step that makes the parent's end private and nothing else to report.
pipe_pair make_pipe(int report_line, const char* report_text)
{
    platform::pipe_ends ends;
    if (!platform::pipe_create(&ends))
    {
        if (y_error_report(SPAWN_SOURCE, report_line, "%s", report_text))
        {
            y_error_break();
        }
    }
    return pipe_pair{ends.read_end, ends.write_end};
}

void close_and_forget(int* handle)
{
    platform::handle_close(*handle);
    *handle = platform::INVALID_HANDLE;
}

void hand_out(int* place, int handle)
{
    if (place != nullptr)
    {
        *place = handle;
    }
}

// At most this much is read from one pipe at one look: a child (or what it started) that prints
// as fast as it is read must not keep the wait from looking at the clock.
constexpr size_t DRAIN_BUDGET = 65536;

// Reads what the pipe holds now, up to the budget; keeps what still fits, drops the rest. The
// pipe is only read for bytes it already holds, so no read waits.
void drain(int pipe_handle, process_record::kept_output* kept, size_t budget)
{
    if (pipe_handle == platform::INVALID_HANDLE)
    {
        return;
    }
    char chunk[16384];
    long waiting;
    while (budget > 0 && (waiting = platform::pipe_bytes_waiting(pipe_handle)) > 0)
    {
        size_t want =
            static_cast<size_t>(waiting) < sizeof(chunk) ? static_cast<size_t>(waiting) : sizeof(chunk);
        want = want < budget ? want : budget;
        long got = platform::handle_read(pipe_handle, chunk, want);
        if (got <= 0)
        {
            return;
        }
        budget -= static_cast<size_t>(got);
        size_t room = CAPTURE_SIZE - kept->length;
        size_t keep = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
        std::memcpy(kept->text + kept->length, chunk, keep);
        kept->length += keep;
    }
}

// After the child's end: what the pipe holds at this moment is all the child itself printed;
// anything later comes from processes that outlived it and is not waited for.
void drain_rest(int pipe_handle, process_record::kept_output* kept)
{
    long waiting = platform::pipe_bytes_waiting(pipe_handle);
    if (waiting > 0)
    {
        drain(pipe_handle, kept, static_cast<size_t>(waiting));
    }
}

constexpr uint64_t NO_DEADLINE = UINT64_MAX;

// Waits for the child's end, draining both output pipes, until the performance counter passes
// the deadline; then the child is killed. The answer is kept in the record.
uint32_t wait_until(process_record* record, uint64_t deadline)
{
    if (record->exited)
    {
        return record->exit_code;
    }
    record->kept_stdout = process_record::kept_output();
    record->kept_stderr = process_record::kept_output();
    const int readable[2] = {record->parent_stdout_read, record->parent_stderr_read};
    uint32_t code = 0;
    platform::process_state state;
    while (true)
    {
        drain(record->parent_stdout_read, &record->kept_stdout, DRAIN_BUDGET);
        drain(record->parent_stderr_read, &record->kept_stderr, DRAIN_BUDGET);
        state = platform::process_poll(record->process, &code);
        if (state != platform::PROCESS_RUNNING)
        {
            break;
        }
        if (deadline != NO_DEADLINE && platform::performance_counter() >= deadline)
        {
            platform::process_kill(record->process);
            code = EXIT_CODE_TIMED_OUT;
            break;
        }
        // Wakes as soon as the child prints, at the latest after a millisecond to ask again.
        platform::pipes_wait_readable(readable, 2, 1);
    }
    // Whatever the child printed before it ended is in the pipes by now.
    drain_rest(record->parent_stdout_read, &record->kept_stdout);
    drain_rest(record->parent_stderr_read, &record->kept_stderr);
    // Either way the id is no longer ours to ask about: the answer is kept.
    record->exited = true;
    record->exit_code = state == platform::PROCESS_UNKNOWN ? EXIT_CODE_UNKNOWN : code;
    // From here read_pipe on these ends hands out what was kept.
    Process_pool.publish_read_ends(record, record->parent_stdout_read, record->parent_stderr_read);
    return record->exit_code;
}

} // namespace

pipe_pair create_output_pipe()
{
    return make_pipe(OUTPUT_PIPE_LINE, "Failed to create output pipe!");
}

pipe_pair create_input_pipe()
{
    // The child reads and the parent writes: the same kind of pipe, used from the other side.
    return make_pipe(INPUT_PIPE_LINE, "Failed to create input pipe!");
}

process_record* create_process(const arg_vector& args, int stdin_handle, int stdout_handle, int stderr_handle,
                               uint32_t creation_flags, const char* working_folder)
{
    (void)creation_flags;
    const char* const* argv = args.argv();
    if (argv == nullptr)
    {
        return nullptr;
    }
    process_record* record = Process_pool.take();
    if (record == nullptr)
    {
        return nullptr;
    }
    *record = process_record();
    int child = platform::process_start(argv, stdin_handle, stdout_handle, stderr_handle, working_folder);
    if (child == platform::INVALID_HANDLE)
    {
        Process_pool.give_back(record);
        return nullptr;
    }
    record->process = child;
    record->thread = child;
    return record;
}

process_record* spawn_process(const arg_vector& args, int* parent_stdin_write, int* parent_stdout_read,
                              int* parent_stderr_read)
{
    pipe_pair input = parent_stdin_write != nullptr ? create_input_pipe() : pipe_pair{};
    pipe_pair output = create_output_pipe();
    pipe_pair error = create_output_pipe();
    hand_out(parent_stdin_write, input.write_end);
    hand_out(parent_stdout_read, output.read_end);
    hand_out(parent_stderr_read, error.read_end);

    process_record* record =
        create_process(args, input.read_end, output.write_end, error.write_end, 0, nullptr);
    if (record == nullptr)
    {
        // The ends already handed out are the caller's now; the others would only leak.
        platform::handle_close(input.read_end);
        platform::handle_close(output.write_end);
        platform::handle_close(error.write_end);
        if (parent_stdin_write == nullptr)
        {
            platform::handle_close(input.write_end);
        }
        if (parent_stdout_read == nullptr)
        {
            platform::handle_close(output.read_end);
        }
        if (parent_stderr_read == nullptr)
        {
            platform::handle_close(error.read_end);
        }
        return nullptr;
    }
    record->child_stdin_read = input.read_end;
    record->parent_stdin_write = input.write_end;
    record->parent_stdout_read = output.read_end;
    record->child_stdout_write = output.write_end;
    record->parent_stderr_read = error.read_end;
    record->child_stderr_write = error.write_end;
    record->ownership_flags = static_cast<uint8_t>((parent_stdin_write != nullptr ? PROCESS_OWNS_STDIN : 0) |
                                                   (parent_stdout_read != nullptr ? PROCESS_OWNS_STDOUT : 0) |
                                                   (parent_stderr_read != nullptr ? PROCESS_OWNS_STDERR : 0));
    return record;
}

uint32_t wait_for_exit(process_record* record)
{
    return wait_until(record, NO_DEADLINE);
}

uint32_t wait_for_exit_within(process_record* record, uint64_t milliseconds)
{
    uint64_t now = platform::performance_counter();
    uint64_t span = milliseconds * (platform::performance_frequency() / 1000);
    return wait_until(record, span < NO_DEADLINE - now ? now + span : NO_DEADLINE - 1);
}

namespace
{

// What a wait kept for this parent end; null while the child was not waited for. Once it was,
// the kept output is all the end gives: bytes that arrive later come from processes that outlived
// the child (or were still dying when it was stopped), not from the child.
process_record::kept_output* kept_for(int pipe_handle)
{
    process_record* record = Process_pool.holding(pipe_handle);
    if (record == nullptr)
    {
        return nullptr;
    }
    return pipe_handle == record->parent_stdout_read ? &record->kept_stdout : &record->kept_stderr;
}

} // namespace

bool read_pipe(char* buffer, size_t size, int pipe_handle, size_t* remaining)
{
    buffer[0] = '\0';
    if (pipe_handle == platform::INVALID_HANDLE)
    {
        return true;
    }
    if (process_record::kept_output* kept = kept_for(pipe_handle))
    {
        size_t left = kept->length - kept->handed_out;
        size_t got = left < size - 1 ? left : size - 1;
        std::memcpy(buffer, kept->text + kept->handed_out, got);
        buffer[got] = '\0';
        kept->handed_out += got;
        if (remaining != nullptr)
        {
            *remaining = left - got;
        }
        return true;
    }
    long waiting = platform::pipe_bytes_waiting(pipe_handle);
    if (waiting < 0)
    {
        return true;
    }
    long got = 0;
    if (waiting > 0)
    {
        size_t want = static_cast<size_t>(waiting) < size - 1 ? static_cast<size_t>(waiting) : size - 1;
        got = platform::handle_read(pipe_handle, buffer, want);
        if (got < 0)
        {
            buffer[0] = '\0';
            return false;
        }
    }
    buffer[got] = '\0';
    if (remaining != nullptr)
    {
        *remaining = static_cast<size_t>(waiting - got);
    }
    return true;
}

void close_process(process_record* record)
{
    close_and_forget(&record->child_stdin_read);
    close_and_forget(&record->child_stdout_write);
    close_and_forget(&record->child_stderr_write);
    if ((record->ownership_flags & PROCESS_OWNS_STDIN) == 0)
    {
        close_and_forget(&record->parent_stdin_write);
    }
    if ((record->ownership_flags & PROCESS_OWNS_STDOUT) == 0)
    {
        close_and_forget(&record->parent_stdout_read);
    }
    if ((record->ownership_flags & PROCESS_OWNS_STDERR) == 0)
    {
        close_and_forget(&record->parent_stderr_read);
    }
    if (!record->exited)
    {
        platform::process_release(record->process);
    }
    record->process = platform::INVALID_HANDLE;
    record->thread = platform::INVALID_HANDLE;
    Process_pool.give_back(record);
}
