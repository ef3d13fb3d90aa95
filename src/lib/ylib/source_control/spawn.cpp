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

// The first CAPTURE_SIZE characters of one output stream, read while the child runs.
struct stream_capture
{
    char kept[CAPTURE_SIZE];
    size_t length = 0;
};

// Reads everything the pipe holds now; keeps what still fits, drops the rest.
void drain(int pipe_handle, stream_capture* capture)
{
    if (pipe_handle == platform::INVALID_HANDLE)
    {
        return;
    }
    char chunk[16384];
    long waiting;
    while ((waiting = platform::pipe_bytes_waiting(pipe_handle)) > 0)
    {
        size_t want =
            static_cast<size_t>(waiting) < sizeof(chunk) ? static_cast<size_t>(waiting) : sizeof(chunk);
        long got = platform::handle_read(pipe_handle, chunk, want);
        if (got <= 0)
        {
            return;
        }
        size_t room = CAPTURE_SIZE - capture->length;
        size_t keep = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
        std::memcpy(capture->kept + capture->length, chunk, keep);
        capture->length += keep;
    }
}

// The child has ended and its pipe is empty: what was kept goes back in, well under the pipe's
// capacity, so the write completes at once.
void put_back(int child_write_end, const stream_capture& capture)
{
    size_t done = 0;
    while (child_write_end != platform::INVALID_HANDLE && done < capture.length)
    {
        long wrote = platform::handle_write(child_write_end, capture.kept + done, capture.length - done);
        if (wrote <= 0)
        {
            return;
        }
        done += static_cast<size_t>(wrote);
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
    stream_capture out;
    stream_capture err;
    const int readable[2] = {record->parent_stdout_read, record->parent_stderr_read};
    uint32_t code = 0;
    platform::process_state state;
    while (true)
    {
        drain(record->parent_stdout_read, &out);
        drain(record->parent_stderr_read, &err);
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
    drain(record->parent_stdout_read, &out);
    drain(record->parent_stderr_read, &err);
    put_back(record->child_stdout_write, out);
    put_back(record->child_stderr_write, err);
    // Either way the id is no longer ours to ask about: the answer is kept.
    record->exited = true;
    record->exit_code = state == platform::PROCESS_UNKNOWN ? EXIT_CODE_UNKNOWN : code;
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

bool read_pipe(char* buffer, size_t size, int pipe_handle, size_t* remaining)
{
    buffer[0] = '\0';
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
