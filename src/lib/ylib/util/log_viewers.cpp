// Index
//   shared line listener ...... ensure, send, the message and level operations
//   windows listener .......... ylib_log_ui on 14282
//   mirexa listener ........... mirexaui on 31337, the connection record, HELO
//   zor listener .............. the output window on 19882, the ZOR_UI mutex, the install folder
//   static instances
#include "util/log_viewers.h"

#include "base/str.h"
#include "os/named_mutex.h"
#include "os/registry.h"
#include "platform/detached_program.h"
#include "platform/program_search.h"
#include "platform/system_path.h"
#include "platform/time.h"

#include <cstdio>
#include <cstring>

namespace
{

// Everything one connect may take, the wait for the ZOR_UI mutex and the start of a viewer
// included; each attempt gets a short bound of its own, so a viewer that listens but never
// accepts costs one attempt's wait, not the system's minutes of SYN retries.
constexpr unsigned CONNECT_BUDGET_MS = 5000;
constexpr unsigned CONNECT_TRY_MS = 250;
constexpr unsigned RETRY_PAUSE_MS = 100;
constexpr unsigned MUTEX_POLL_MS = 20;
// A line that a viewer does not take in this time fails the send: a viewer that stopped reading
// must not hold the tool (and the log lock) once the socket buffers are full.
constexpr unsigned SEND_LIMIT_MS = 2000;
// How long a closing listener waits, in all, for the viewer to close its end.
constexpr unsigned DRAIN_LIMIT_MS = 2000;
constexpr size_t MESSAGE_SIZE = 2048;
constexpr size_t PATH_SIZE = 257;

const char* const LOG_UI_PROGRAM = "ylib_log_ui";
const char* const MIREXA_PROGRAM = "mirexaui";
// Where a workstation install puts the viewer when it is not on the search path.
const char* const MIREXA_DEFAULT_PATH = "/opt/mirexa/mirexaui";
const char* const ZOR_SCRIPT = "ZOR_OutputWindow.py";
const char* const ZOR_INTERPRETER = "python3";
const char* const ZOR_INSTALL_KEY =
    "HKEYSOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{3f61c2d4-7a95-4e08-b2d7-91c5e04a6b38}_v";

// Folders searched for the log UI, relative to the current directory.
const char* const Log_ui_folders[] = {
    "src\\lib\\ylib\\tools",
    "..\\..\\..\\src\\lib\\ylib\\tools",
    "src\\zor\\main\\src\\lib\\ylib\\",
    "..\\..\\..\\main\\src\\lib\\ylib\\tools",
    "ylib\\tools",
    "..\\..\\..\\..\\..\\main\\src\\lib\\ylib\\tools",
    "..\\..\\..\\..\\main\\src\\lib\\ylib\\tools",
    "..\\..\\..\\main\\src\\lib\\ylib\\tools",
    "..\\..\\main\\src\\lib\\ylib\\tools",
};

// Folders searched for the output window's script.
const char* const Zor_script_folders[] = {
    ".",
    "python\\zor\\scripts\\",
    "..\\..\\..\\..\\output\\win32\\tools\\python\\zor\\scripts\\",
    "..\\..\\..\\..\\..\\..\\output\\win32\\tools\\python\\zor\\scripts\\",
    "..\\zor\\publish\\win32\\tools\\Python\\zor\\scripts",
};

// Joins folder and file name with one separator, as a folder search does.
bool join_path(char* out, size_t size, const char* folder, const char* name)
{
    size_t length = std::strlen(folder);
    bool has_separator = length > 0 && (folder[length - 1] == '\\' || folder[length - 1] == '/');
    return str_format(out, size, has_separator ? "%s%s" : "%s\\%s", folder, name) >= 0;
}

template <size_t N>
bool find_program(const char* name, const char* const (&folders)[N], char* out, size_t size)
{
    if (platform::search_path(name, out, size))
    {
        return true;
    }
    for (const char* folder : folders)
    {
        if (join_path(out, size, folder, name) && platform::regular_file_exists(out))
        {
            return true;
        }
    }
    return false;
}

// "127.0.0.1:<port>", for the report about a viewer that listens but does not accept.
struct address_text
{
    explicit address_text(uint16_t port)
    {
        str_format(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(port));
    }
    char text[24];
};

uint64_t now_ms()
{
    return platform::performance_counter() / (platform::performance_frequency() / 1000);
}

uint64_t budget_deadline()
{
    return now_ms() + CONNECT_BUDGET_MS;
}

unsigned remaining_ms(uint64_t deadline)
{
    uint64_t now = now_ms();
    return now >= deadline ? 0 : static_cast<unsigned>(deadline - now);
}

unsigned at_most(unsigned bound, unsigned limit)
{
    return bound < limit ? bound : limit;
}

} // namespace

// ---- shared line listener ----------------------------------------------------------------------

ylog_socket_listener::ylog_socket_listener(uint16_t port, uint16_t default_port, char terminator,
                                           size_t line_size, const char* error_tag, const char* warning_tag)
    : port_(port), default_port_(default_port), terminator_(terminator), line_size_(line_size),
      error_tag_(error_tag), warning_tag_(warning_tag)
{
}

bool ylog_socket_listener::ensure_connection()
{
    if (!connected() && !failed_)
    {
        return viewer_connect();
    }
    return true;
}

void ylog_socket_listener::viewer_send_line(const char* format, ...)
{
    if (!connected())
    {
        return;
    }
    char line[2176];
    size_t room = line_size_ < sizeof(line) ? line_size_ : sizeof(line);
    va_list args;
    va_start(args, format);
    // Leave room for the terminator, so a cut line still ends like every other.
    str_vformat(line, room - 1, format, args);
    va_end(args);
    size_t length = std::strlen(line);
    line[length] = terminator_;
    line[length + 1] = '\0';
    if (!platform::socket_send(socket_, line, length + 1, SEND_LIMIT_MS))
    {
        platform::socket_close(socket_);
        socket_ = platform::INVALID_SOCKET_HANDLE;
        if (marks_failure_on_send_error_)
        {
            failed_ = true;
        }
    }
}

void ylog_socket_listener::send_message(const char* tag, const char* format, va_list args)
{
    if (!ensure_connection())
    {
        return;
    }
    char text[MESSAGE_SIZE];
    str_vformat(text, sizeof(text), format, args);
    viewer_send_line("%s%s", tag, text);
}

void ylog_socket_listener::info(bool, const char*, const char* format, va_list args)
{
    send_message("SPAM", format, args);
}

void ylog_socket_listener::error(bool, const char*, const char* format, va_list args)
{
    send_message(error_tag_, format, args);
}

void ylog_socket_listener::warning(bool, const char*, const char* format, va_list args)
{
    send_message(warning_tag_, format, args);
}

void ylog_socket_listener::push_level()
{
    if (ensure_connection())
    {
        ++level_;
    }
}

void ylog_socket_listener::pop_level()
{
    if (ensure_connection())
    {
        --level_;
    }
}

void ylog_socket_listener::send_by_level(const char* level0_tag, const char* level1_tag, const char* text)
{
    if (level_ == 0)
    {
        viewer_send_line("%s%s", level0_tag, text);
    }
    else if (level_ == 1)
    {
        viewer_send_line("%s%s", level1_tag, text);
    }
}

void ylog_socket_listener::status(const char* text)
{
    if (ensure_connection())
    {
        send_by_level("STAT", "LSTA", text);
    }
}

void ylog_socket_listener::progress(int32_t value)
{
    if (!ensure_connection())
    {
        return;
    }
    char text[16];
    str_format(text, sizeof(text), " %d", value);
    send_by_level("GPRO", "LPRO", text);
}

void ylog_socket_listener::tick()
{
    if (ensure_connection())
    {
        send_by_level("GTIK", "LTIK", "");
    }
}

void ylog_socket_listener::viewer_disconnect()
{
    if (connected())
    {
        viewer_send_line("BYE!");
        platform::socket_close(socket_);
        socket_ = platform::INVALID_SOCKET_HANDLE;
    }
    platform::sockets_cleanup();
}

bool ylog_socket_listener::open_socket()
{
    if (!platform::sockets_startup())
    {
        std::printf("Error at WSAStartup()\n");
        return false;
    }
    socket_ = platform::tcp_socket();
    if (socket_ == platform::INVALID_SOCKET_HANDLE)
    {
        std::printf("Error at socket(): %ld\n", platform::socket_last_error());
        platform::sockets_cleanup();
        return false;
    }
    return true;
}

platform::connect_result ylog_socket_listener::try_connect(uint64_t deadline)
{
    return platform::tcp_connect_local(socket_, port_, at_most(CONNECT_TRY_MS, remaining_ms(deadline)));
}

bool ylog_socket_listener::start_viewer(const char* interpreter, const char* program)
{
    // The found text stays as it was for the messages; the system runs its own spelling.
    platform::system_path path(program);
    if (!path.ok())
    {
        return false;
    }
    char port_text[8];
    str_format(port_text, sizeof(port_text), "%u", static_cast<unsigned>(port_));
    const char* argv[5];
    size_t count = 0;
    if (interpreter != nullptr)
    {
        argv[count++] = interpreter;
    }
    argv[count++] = path.c_str();
    // Only a listener on another port than its class's needs to say it: the viewer's name gives
    // its usual port.
    if (port_ != default_port_)
    {
        argv[count++] = "--port";
        argv[count++] = port_text;
    }
    argv[count] = nullptr;
    return platform::start_detached_program(argv);
}

bool ylog_socket_listener::wait_for_viewer(const char* what, uint64_t deadline)
{
    while (true)
    {
        if (try_connect(deadline) == platform::connect_result::connected)
        {
            return true;
        }
        unsigned left = remaining_ms(deadline);
        if (left == 0)
        {
            break;
        }
        platform::sleep_milliseconds(at_most(RETRY_PAUSE_MS, left));
    }
    std::printf("Could not connect to %s.\n", what);
    return abandon(true);
}

bool ylog_socket_listener::close_gracefully()
{
    char bye[8];
    str_format(bye, sizeof(bye), "BYE!%c", terminator_);
    bool sent = platform::socket_send(socket_, bye, std::strlen(bye), SEND_LIMIT_MS);
    platform::socket_shutdown_send(socket_);
    // Drain until the viewer closes its side, within one bound in all, so a viewer that keeps the
    // connection open (or keeps talking) cannot hold the tool.
    uint64_t deadline = now_ms() + DRAIN_LIMIT_MS;
    char discard[1024];
    long received;
    do
    {
        received = platform::socket_receive(socket_, discard, sizeof(discard), remaining_ms(deadline));
    } while (received > 0);
    platform::socket_close(socket_);
    socket_ = platform::INVALID_SOCKET_HANDLE;
    // A viewer that closes with lines unread resets the connection instead (an error here).
    return sent && received == 0;
}

bool ylog_socket_listener::finish()
{
    return connected() && close_gracefully();
}

bool ylog_socket_listener::abandon(bool give_up_for_good)
{
    platform::socket_close(socket_);
    socket_ = platform::INVALID_SOCKET_HANDLE;
    failed_ = failed_ || give_up_for_good;
    return false;
}

// ---- windows listener --------------------------------------------------------------------------

ylog_windows_listener::ylog_windows_listener(uint16_t port)
    : ylog_socket_listener(port, PORT, '\n', 1024, "WARN", "UHOH")
{
}

ylog_windows_listener::~ylog_windows_listener()
{
    viewer_disconnect();
}

bool ylog_windows_listener::viewer_connect()
{
    if (connected())
    {
        return true;
    }
    if (!open_socket())
    {
        return false;
    }
    uint64_t deadline = budget_deadline();
    switch (try_connect(deadline))
    {
    case platform::connect_result::connected:
        return true;
    case platform::connect_result::timed_out:
        return wait_for_viewer(address_text(port_).text, deadline);
    case platform::connect_result::refused:
        break;
    }
    std::printf("Failed to connect, spawning mirexaui\n");
    char path[PATH_SIZE];
    if (!find_program(LOG_UI_PROGRAM, Log_ui_folders, path, sizeof(path)))
    {
        std::printf("Could not find UI executable!\n");
        return abandon(true);
    }
    if (!start_viewer(nullptr, path))
    {
        std::printf("%s could not be run.\n", LOG_UI_PROGRAM);
        return abandon(true);
    }
    return wait_for_viewer(path, deadline);
}

// ---- mirexa listener ---------------------------------------------------------------------------

ylog_mirexa_listener::ylog_mirexa_listener(uint16_t port)
    : ylog_socket_listener(port, PORT, '\n', 1024, "UHOH", "WARN")
{
    marks_failure_on_send_error_ = false;
}

ylog_mirexa_listener::~ylog_mirexa_listener()
{
    viewer_disconnect();
}

bool ylog_mirexa_listener::ensure_connection()
{
    if (connection_ == nullptr && !disabled)
    {
        connection_ = new mirexa_connection;
        connection_->port = port_;
        return viewer_connect();
    }
    return true;
}

bool ylog_mirexa_listener::viewer_connect()
{
    // No viewer is started for a build that runs without a person watching.
    if (!platform::interactive_session())
    {
        return false;
    }
    if (!open_socket())
    {
        return false;
    }
    uint64_t deadline = budget_deadline();
    platform::connect_result first = try_connect(deadline);
    if (first == platform::connect_result::timed_out && !wait_for_viewer(address_text(port_).text, deadline))
    {
        return false;
    }
    if (first == platform::connect_result::refused)
    {
        std::printf("Failed to connect, spawning mirexaui\n");
        char path[PATH_SIZE];
        if (!platform::search_path(MIREXA_PROGRAM, path, sizeof(path)))
        {
            str_copy(path, MIREXA_DEFAULT_PATH, sizeof(path));
        }
        if (!start_viewer(nullptr, path))
        {
            std::printf("%s could not be run.\n", MIREXA_PROGRAM);
            return abandon(false);
        }
        if (!wait_for_viewer(path, deadline))
        {
            return false;
        }
    }
    connection_->socket = socket_;
    return true;
}

void ylog_mirexa_listener::status(const char* text)
{
    if (!ensure_connection())
    {
        return;
    }
    static const char TOOLNAME[] = "TOOLNAME:";
    if (std::strncmp(text, TOOLNAME, sizeof(TOOLNAME) - 1) == 0)
    {
        text += sizeof(TOOLNAME) - 1;
        viewer_send_line("HELO%s", text);
    }
    send_by_level("STAT", "LSTA", text);
}

void ylog_mirexa_listener::viewer_disconnect()
{
    if (connection_ != nullptr)
    {
        if (connected())
        {
            viewer_send_line("BYE!");
            platform::socket_close(socket_);
            socket_ = platform::INVALID_SOCKET_HANDLE;
        }
        platform::sockets_cleanup();
        delete connection_;
    }
    connection_ = nullptr;
    disabled = false;
    level_ = 0;
}

// ---- zor listener ------------------------------------------------------------------------------

namespace
{
// Serializes starting the output window across processes: the first tool starts it, the others
// wait and then find it listening. Opened (not owned) on the first connect, so the runtime folder
// that holds it is the one of that moment (a test gives each process its own); never destroyed,
// so a connect late in the exit still finds it, and the system closes it with the process.
named_mutex& zor_ui_mutex()
{
    static named_mutex* mutex = new named_mutex("ZOR_UI");
    return *mutex;
}

// Owns the mutex for a scope, so every way out of a connect releases it. The wait is bounded: a
// tool that holds the mutex longer than a connect's budget is stuck, and this one goes on
// without starting a viewer of its own (busy()).
class zor_ui_lock
{
public:
    explicit zor_ui_lock(uint64_t deadline)
    {
        while (true)
        {
            uint32_t result = zor_ui_mutex().lock(false);
            if (result == NAMED_MUTEX_WAIT_OBJECT_0)
            {
                owned_ = true;
                return;
            }
            // A mutex that cannot be opened serializes nothing; go on as the only tool.
            unsigned left = remaining_ms(deadline);
            if (result != NAMED_MUTEX_WAIT_TIMEOUT || left == 0)
            {
                busy_ = result == NAMED_MUTEX_WAIT_TIMEOUT;
                return;
            }
            platform::sleep_milliseconds(at_most(MUTEX_POLL_MS, left));
        }
    }
    ~zor_ui_lock() { release(); }

    // Lets other tools in before the scope ends, once this one no longer starts a viewer.
    void release()
    {
        if (owned_)
        {
            zor_ui_mutex().unlock();
            owned_ = false;
        }
    }
    zor_ui_lock(const zor_ui_lock&) = delete;
    zor_ui_lock& operator=(const zor_ui_lock&) = delete;

    bool busy() const { return busy_; }

private:
    bool owned_ = false;
    bool busy_ = false;
};
} // namespace

ylog_zor_listener::ylog_zor_listener(uint16_t port)
    : ylog_socket_listener(port, PORT, '\a', 2176, "UHOH", "WARN")
{
}

ylog_zor_listener::~ylog_zor_listener()
{
    viewer_disconnect();
}

void ylog_zor_listener::info(bool suppressible, const char* channel, const char* format, va_list args)
{
    if (!(drop_suppressible && suppressible))
    {
        ylog_socket_listener::info(suppressible, channel, format, args);
    }
}

void ylog_zor_listener::error(bool suppressible, const char* channel, const char* format, va_list args)
{
    if (!(drop_suppressible && suppressible))
    {
        ylog_socket_listener::error(suppressible, channel, format, args);
    }
}

void ylog_zor_listener::warning(bool suppressible, const char* channel, const char* format, va_list args)
{
    if (!(drop_suppressible && suppressible))
    {
        ylog_socket_listener::warning(suppressible, channel, format, args);
    }
}

void ylog_zor_listener::on_remove()
{
    viewer_disconnect();
}

bool ylog_zor_listener::viewer_connect()
{
    uint64_t deadline = budget_deadline();
    // The mutex may take what is left after one attempt, so that attempt still fits the budget.
    zor_ui_lock hold(deadline - CONNECT_TRY_MS);
    if (connected())
    {
        return true;
    }
    if (!open_socket())
    {
        return false;
    }
    platform::connect_result first = try_connect(deadline);
    if (first == platform::connect_result::connected)
    {
        return true;
    }
    if (first == platform::connect_result::timed_out || hold.busy())
    {
        // Something listens but does not accept, or another tool is still starting the window:
        // starting one more would not help, and the others need not wait for this one.
        hold.release();
        return wait_for_viewer(address_text(port_).text, deadline);
    }
    std::printf("Failed to connect to ZOR UI.  Trying to spawn UI client.\n");
    char script[PATH_SIZE];
    if (!find_program(ZOR_SCRIPT, Zor_script_folders, script, sizeof(script)))
    {
        char location[256];
        registry_set_root("Korvane", "Mirexa");
        if (registry_read_string_n(ZOR_INSTALL_KEY, "InstallLocation", location, sizeof(location)) != 0 ||
            str_format(script, sizeof(script), "%sScripts\\ZOR\\%s", location, ZOR_SCRIPT) < 0)
        {
            std::printf("Could not find UI executable!\n");
            return abandon(true);
        }
    }
    // The script path reaches the interpreter as one argument: no command line is re-split, so
    // blanks in an install folder cannot change what runs.
    if (!start_viewer(ZOR_INTERPRETER, script))
    {
        std::printf("%s could not be run.\n", script);
        return abandon(true);
    }
    return wait_for_viewer(script, deadline);
}

void ylog_zor_listener::viewer_disconnect()
{
    if (connected())
    {
        close_gracefully();
        platform::sockets_cleanup();
    }
}

bool ylog_zor_listener::finish()
{
    if (!connected())
    {
        return false;
    }
    bool confirmed = close_gracefully();
    platform::sockets_cleanup();
    return confirmed;
}

// ---- static instances --------------------------------------------------------------------------

namespace
{
ylog_windows_listener Windows_listener;
ylog_mirexa_listener Mirexa_listener;
ylog_zor_listener Zor_listener;
} // namespace

ylog_windows_listener& ylog_windows()
{
    return Windows_listener;
}

ylog_mirexa_listener& ylog_mirexa()
{
    return Mirexa_listener;
}

ylog_zor_listener& ylog_zor()
{
    return Zor_listener;
}
