#include "source_control/source_control.h"

#include "base/str.h"
#include "base/y_error.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "source_control/spawn.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

int32_t P4_changelist = -1;
char P4_client_root[260] = "";
char P4_changelist_command[256] = "";
char P4_stdout_text[4096] = "";
char P4_stderr_text[4096] = "";
char P4_last_command[4096] = "";
char P4_failure_text[512] = "";

// The order is part of the p4_add interface, whose type_index selects the entry. Entry 0 is never
// sent: p4_add either leaves the type out or replaces 0 by 1, so "text" must stay at index 1.
const char* const p4_file_type[P4_FILE_TYPE_COUNT] = {"unknown",  "text",  "binary",  "symlink",
                                                      "resource", "apple", "unicode", "utf16"};

namespace
{

constexpr const char* SOURCE = "source_control/source_control";
constexpr int DEPOT_PATH_OVERRUN_LINE = 142;
constexpr size_t PATH_SIZE = 260;

bool changelist_applies(const char* command)
{
    return P4_changelist != -1 && strcasecmp(command, "sync") != 0;
}

// The command and, where p4_with_changelist gives it one, its changelist option as two more
// arguments: the option is never glued to the command, which the client would not understand.
void add_command(arg_vector* args, const char* command, bool with_changelist)
{
    args->add(command);
    // This compares addresses, not text: p4_with_changelist answers the very pointer it was given
    // when no option applies. With changelist 12, "edit" is followed by the two arguments "-c" and
    // "12".
    if (with_changelist && p4_with_changelist(command) != command)
    {
        char number[16];
        str_format(number, sizeof(number), "%d", static_cast<int>(P4_changelist));
        args->add("-c");
        args->add(number);
    }
}

// The bound above which a number of seconds is taken for a mistake: more than a year.
constexpr double LONGEST_TIMEOUT_SECONDS = 366.0 * 24 * 3600;

void describe_failure(uint32_t code, double seconds)
{
    P4_failure_text[0] = '\0';
    if (code == EXIT_CODE_TIMED_OUT)
    {
        str_format(
            P4_failure_text, sizeof(P4_failure_text),
            "The Perforce command '%s' did not end within %g seconds (YLIB_P4_TIMEOUT) and was stopped.",
            P4_last_command, seconds);
    }
    else if (code == EXIT_CODE_UNKNOWN)
    {
        str_format(P4_failure_text, sizeof(P4_failure_text),
                   "The exit status of the Perforce command '%s' could not be read.", P4_last_command);
    }
}

// A name without a folder is looked up on PATH: when it is not there, that is the reason.
void describe_start_failure(const char* program)
{
    char found[1024];
    bool searched = std::strchr(program, '/') == nullptr && std::strchr(program, '\\') == nullptr;
    if (searched && !platform::search_path(program, found, sizeof found))
    {
        str_format(P4_failure_text, sizeof(P4_failure_text),
                   "The Perforce client '%s' was not found on PATH.", program);
        return;
    }
    str_format(P4_failure_text, sizeof(P4_failure_text), "The Perforce client '%s' could not be started.",
               program);
}

// One run: start the client, wait for it, take both outputs and let everything go again.
bool run(const arg_vector& args)
{
    args.render(P4_last_command, sizeof(P4_last_command));
    P4_failure_text[0] = '\0';
    int out = platform::INVALID_HANDLE;
    int err = platform::INVALID_HANDLE;
    process_record* child = spawn_process(args, nullptr, &out, &err);
    if (child == nullptr)
    {
        // Not started (not found, no free record): the caller reports, this layer only says why.
        describe_start_failure(args.argv() != nullptr ? args.argv()[0] : p4_program());
        platform::handle_close(out);
        platform::handle_close(err);
        return false;
    }
    double seconds = p4_timeout_seconds();
    uint32_t code = wait_for_exit_within(child, static_cast<uint64_t>(seconds * 1000));
    describe_failure(code, seconds);
    read_pipe(P4_stdout_text, sizeof(P4_stdout_text), out, nullptr);
    read_pipe(P4_stderr_text, sizeof(P4_stderr_text), err, nullptr);
    close_process(child);
    platform::handle_close(out);
    platform::handle_close(err);
    return code == 0;
}

} // namespace

const char* p4_program()
{
    const char* program = std::getenv("YLIB_P4");
    return program != nullptr && program[0] != '\0' ? program : "p4";
}

namespace
{

// The seconds YLIB_P4_TIMEOUT gives; 0 when it is unset or empty, -1 when it is no usable number.
double timeout_setting()
{
    const char* text = std::getenv("YLIB_P4_TIMEOUT");
    if (text == nullptr || text[0] == '\0')
    {
        return 0;
    }
    char* end = nullptr;
    double seconds = std::strtod(text, &end);
    bool usable = *end == '\0' && seconds > 0 && seconds <= LONGEST_TIMEOUT_SECONDS;
    return usable ? seconds : -1;
}

} // namespace

double p4_timeout_seconds()
{
    double seconds = timeout_setting();
    return seconds > 0 ? seconds : P4_DEFAULT_TIMEOUT_SECONDS;
}

bool p4_timeout_setting_is_usable()
{
    return timeout_setting() >= 0;
}

void get_depot_path(const char* file, size_t offset, char* out, size_t out_size)
{
    char name[1024];
    str_copy(name, file + offset, sizeof(name));
    // The cut comes before the client root is added, so blanks in the root survive: root "/my ws"
    // and name "a.txt old" give "/my ws/a.txt".
    char* blank = std::strchr(name, ' ');
    if (blank != nullptr)
    {
        *blank = '\0';
    }

    char path[1024];
    if ((name[0] == '/' && name[1] == '/') || (name[0] != '\0' && name[1] == ':'))
    {
        str_copy(path, name, sizeof(path));
    }
    else
    {
        str_format(path, sizeof(path), "%s/", P4_client_root);
        str_append(path, name, sizeof(path));
    }
    size_t length = std::strlen(path);
    // Starting at the root's length leaves the root's own backslashes alone: root "C:\ws" and name
    // "a\b.c" give "C:\ws/a/b.c".
    for (size_t i = std::strlen(P4_client_root); i < length; ++i)
    {
        if (path[i] == '\\')
        {
            path[i] = '/';
        }
    }

    // Strictly less, to leave room for the terminator: 259 characters fit a buffer of 260.
    if (length < out_size)
    {
        str_copy(out, path, out_size);
        return;
    }
    if (y_error_report(SOURCE, DEPOT_PATH_OVERRUN_LINE,
                       "Buffer overrrun in get_depot_path (source_control).  filename: %s\ndepot_path:%s\n",
                       file, path))
    {
        y_error_break();
    }
    if (out_size > 0)
    {
        out[0] = '\0';
    }
}

// The answer is either the argument itself, which add_command relies on, or the shared buffer that
// the next such call overwrites.
const char* p4_with_changelist(const char* command)
{
    if (!changelist_applies(command))
    {
        return command;
    }
    str_format(P4_changelist_command, sizeof(P4_changelist_command), "%s -c %d", command,
               static_cast<int>(P4_changelist));
    return P4_changelist_command;
}

bool p4_run(const char* command, const char* file)
{
    arg_vector args;
    args.add(p4_program());
    add_command(&args, command, file != nullptr);
    if (file != nullptr)
    {
        args.add_file(file);
    }
    return run(args);
}

bool p4_run_line(const arg_vector& line)
{
    return run(line);
}

bool p4_is_opened(const char* file, bool use_changelist)
{
    char path[PATH_SIZE];
    get_depot_path(file, 0, path, sizeof(path));
    arg_vector args;
    args.add(p4_program());
    add_command(&args, "opened", use_changelist);
    args.add_file(path);
    if (!run(args))
    {
        return false;
    }
    // A successful run that prints nothing on standard output means the file is not opened. A
    // failed run also answers false, so false alone does not prove that.
    return P4_stdout_text[0] != '\0';
}

bool p4_edit(const char* file, bool lock, bool sync_first)
{
    char path[PATH_SIZE];
    get_depot_path(file, 0, path, sizeof(path));
    if (sync_first && !p4_run("sync", path))
    {
        return false;
    }
    if (!p4_run("edit", path))
    {
        return false;
    }
    // The refusals are looked for before the lock step, whose run would overwrite both texts.
    if (std::strstr(P4_stderr_text, "file(s) not on client") != nullptr)
    {
        return false;
    }
    if (std::strstr(P4_stdout_text, "can't edit exclusive file already opened") != nullptr)
    {
        return false;
    }
    // If the lock fails the answer is false, but the edit already made is not undone.
    return !lock || p4_run("lock", path);
}

bool p4_add(const char* file, int type_index, bool lock)
{
    if (!lock && type_index == 0)
    {
        return p4_run("add", file);
    }
    // The "+l" modifier is appended to a type name, so a lock without a chosen type falls back to
    // "text" and sends "text+l".
    if (lock && type_index == 0)
    {
        type_index = 1;
    }
    // Checked before the table is indexed; negative values are refused as well.
    if (type_index < 0 || type_index >= P4_FILE_TYPE_COUNT)
    {
        return false;
    }
    char type[32];
    str_format(type, sizeof(type), lock ? "%s+l" : "%s", p4_file_type[type_index]);
    arg_vector line;
    line.add(p4_program());
    add_command(&line, "add", true);
    line.add("-t");
    line.add(type);
    line.add_file(file);
    return p4_run_line(line);
}

bool p4_revert(const char* file)
{
    return p4_run("revert", file);
}
