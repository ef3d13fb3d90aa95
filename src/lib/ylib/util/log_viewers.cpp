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

#include <cstdio>
#include <cstring>

namespace
{

constexpr unsigned RETRY_PAUSE_MS = 100;
constexpr unsigned RETRY_ATTEMPTS = 50; // 5 seconds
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

} // namespace

// ---- shared line listener ----------------------------------------------------------------------

ylog_socket_listener::ylog_socket_listener(uint16_t port, char terminator, size_t line_size,
                                           const char* error_tag, const char* warning_tag)
    : port_(port), terminator_(terminator), line_size_(line_size), error_tag_(error_tag),
      warning_tag_(warning_tag)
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
    if (!platform::socket_send(socket_, line, length + 1))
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

bool ylog_socket_listener::wait_for_viewer(const char* program)
{
    for (unsigned attempt = 0; attempt < RETRY_ATTEMPTS; ++attempt)
    {
        if (platform::tcp_connect_local(socket_, port_))
        {
            return true;
        }
        platform::sleep_milliseconds(RETRY_PAUSE_MS);
    }
    std::printf("Could not connect to %s.\n", program);
    return abandon(true);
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
    : ylog_socket_listener(port, '\n', 1024, "WARN", "UHOH")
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
    if (platform::tcp_connect_local(socket_, port_))
    {
        return true;
    }
    std::printf("Failed to connect, spawning mirexaui\n");
    char path[PATH_SIZE];
    if (!find_program(LOG_UI_PROGRAM, Log_ui_folders, path, sizeof(path)))
    {
        std::printf("Could not find UI executable!\n");
        return abandon(true);
    }
    const char* argv[] = {path, nullptr};
    if (!platform::start_detached_program(argv))
    {
        std::printf("%s could not be run.\n", LOG_UI_PROGRAM);
        return abandon(true);
    }
    return wait_for_viewer(path);
}

// ---- mirexa listener ---------------------------------------------------------------------------

ylog_mirexa_listener::ylog_mirexa_listener(uint16_t port)
    : ylog_socket_listener(port, '\n', 1024, "UHOH", "WARN")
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
    if (!platform::tcp_connect_local(socket_, port_))
    {
        std::printf("Failed to connect, spawning mirexaui\n");
        char path[PATH_SIZE];
        if (!platform::search_path(MIREXA_PROGRAM, path, sizeof(path)))
        {
            str_copy(path, MIREXA_DEFAULT_PATH, sizeof(path));
        }
        const char* argv[] = {path, nullptr};
        if (!platform::start_detached_program(argv))
        {
            std::printf("%s could not be run.\n", MIREXA_PROGRAM);
            return abandon(false);
        }
        if (!wait_for_viewer(path))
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
// wait and then find it listening. Opened (not owned) during static initialization.
named_mutex Zor_ui_mutex("ZOR_UI");

// Owns the mutex for a scope, so every way out of a connect releases it.
class zor_ui_lock
{
public:
    zor_ui_lock() : owned_(Zor_ui_mutex.lock(true) == NAMED_MUTEX_WAIT_OBJECT_0) {}
    ~zor_ui_lock()
    {
        if (owned_)
        {
            Zor_ui_mutex.unlock();
        }
    }
    zor_ui_lock(const zor_ui_lock&) = delete;
    zor_ui_lock& operator=(const zor_ui_lock&) = delete;

private:
    bool owned_;
};
} // namespace

ylog_zor_listener::ylog_zor_listener(uint16_t port) : ylog_socket_listener(port, '\a', 2176, "UHOH", "WARN")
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
    zor_ui_lock hold;
    if (connected())
    {
        return true;
    }
    if (!open_socket())
    {
        return false;
    }
    if (platform::tcp_connect_local(socket_, port_))
    {
        return true;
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
    const char* argv[] = {ZOR_INTERPRETER, script, nullptr};
    if (!platform::start_detached_program(argv))
    {
        std::printf("%s could not be run.\n", script);
        return abandon(true);
    }
    return wait_for_viewer(script);
}

void ylog_zor_listener::viewer_disconnect()
{
    if (!connected())
    {
        return;
    }
    static const char BYE[] = "BYE!\a";
    platform::socket_send(socket_, BYE, sizeof(BYE) - 1);
    platform::socket_shutdown_send(socket_);
    // Drain until the viewer closes its side; bounded, so a viewer that keeps the connection
    // open cannot hold the tool.
    platform::socket_set_receive_timeout(socket_, DRAIN_LIMIT_MS);
    char discard[1024];
    while (platform::socket_receive(socket_, discard, sizeof(discard)) > 0)
    {
    }
    platform::socket_close(socket_);
    platform::sockets_cleanup();
    socket_ = platform::INVALID_SOCKET_HANDLE;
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
