// ylog-send: posts a message to a log viewer from a shell script or a build step.
//
//     ylog-send [--viewer zor|windows|mirexa] [--port N] [--error|--warning|--status] [--] TEXT...
//
// The viewer is the ZOR output window unless --viewer says otherwise; it is started when nobody
// listens, exactly as the tools start it (told the port when it is not the viewer's usual one).
// The words of TEXT are joined with blanks and sent as they stand (never used as a format).
//
// | exit | when                                                                              |
// |------|-----------------------------------------------------------------------------------|
// | 0    | the viewer took the message: it closed its end after reading to ours              |
// | 1    | no viewer could be reached, or it did not take the message (reset, never read it) |
// | 2    | a usage error: an unknown option, a bad value, no text                            |
#include "util/log_viewers.h"

#include "platform/standard_streams.h"
#include "ylib_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
const char* const TOOL = "ylog-send";

const char* const HELP = "Usage: ylog-send [options] [--] TEXT...\n"
                         "Posts one message to a log viewer; starts the viewer when nobody listens.\n"
                         "\n"
                         "  --viewer zor|windows|mirexa  the viewer to post to (default: zor)\n"
                         "  --port N                     its port (default: 19882, 14282, 31337 by viewer)\n"
                         "  --error                      post an error\n"
                         "  --warning                    post a warning\n"
                         "  --status                     post a status line\n"
                         "  --                           everything after it is TEXT, even with a dash\n"
                         "  -h, --help                   print this help and exit\n"
                         "  --version                    print the version and exit\n"
                         "\n"
                         "Examples:\n"
                         "  ylog-send --warning \"texture cache is cold\"\n"
                         "\n"
                         "Exit status: 0 the viewer took the message, 1 it did not, 2 usage error.\n";

enum class kind
{
    info,
    warning,
    error,
    status,
};

struct request
{
    std::string viewer = "zor";
    uint16_t port = 0;
    kind what = kind::info;
    std::string text;
};

int usage_error(const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", TOOL, problem.c_str(), TOOL);
    return 2;
}

std::unique_ptr<ylog_socket_listener> make_listener(const std::string& viewer, uint16_t port)
{
    if (viewer == "zor")
    {
        return std::make_unique<ylog_zor_listener>(port ? port : ylog_zor_listener::PORT);
    }
    if (viewer == "windows")
    {
        return std::make_unique<ylog_windows_listener>(port ? port : ylog_windows_listener::PORT);
    }
    if (viewer == "mirexa")
    {
        return std::make_unique<ylog_mirexa_listener>(port ? port : ylog_mirexa_listener::PORT);
    }
    return nullptr;
}

bool parse_port(const char* text, uint16_t* port)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 65535)
    {
        return false;
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

void add_word(request* r, const char* word)
{
    r->text += r->text.empty() ? "" : " ";
    r->text += word;
}

// Reads the command line into r. Answers -1 to go on, or the exit code (help, version, usage).
int parse(int argc, char** argv, request* r)
{
    bool options_done = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-')
        {
            add_word(r, argv[i]);
        }
        else if (arg == "--")
        {
            options_done = true;
        }
        else if (arg == "-h" || arg == "--help")
        {
            std::fputs(HELP, stdout);
            return 0;
        }
        else if (arg == "--version")
        {
            std::printf("%s %s\n", TOOL, YLIB_VERSION);
            return 0;
        }
        else if (arg == "--viewer" || arg == "--port")
        {
            if (i + 1 >= argc)
            {
                return usage_error("option '" + arg + "' needs a value");
            }
            const char* value = argv[++i];
            if (arg == "--viewer")
            {
                r->viewer = value;
            }
            else if (!parse_port(value, &r->port))
            {
                return usage_error("bad port '" + std::string(value) + "'");
            }
        }
        else if (arg == "--error" || arg == "--warning" || arg == "--status")
        {
            r->what = arg == "--error" ? kind::error : arg == "--warning" ? kind::warning : kind::status;
        }
        else
        {
            return usage_error("unknown option '" + arg + "'");
        }
    }
    return -1;
}

enum class outcome
{
    taken,
    not_reached,
    not_taken,
};

// The goodbye is part of the message: only a viewer that closes its end after reading to ours
// took it.
outcome finish(ylog_socket_listener& listener)
{
    if (!listener.connected())
    {
        return outcome::not_reached;
    }
    return listener.finish() ? outcome::taken : outcome::not_taken;
}

// Posts the text and answers whether the viewer took it.
outcome post(ylog_socket_listener& listener, kind what, const char* text)
{
    if (what == kind::status)
    {
        listener.status(text);
        return finish(listener);
    }
    // Messages go through the log, as a tool's do.
    ylog_listener_scope scope;
    scope.set(&listener);
    const char* channel = ylog_default_channel();
    if (what == kind::error)
    {
        ylog_error(false, channel, "%s", text);
    }
    else if (what == kind::warning)
    {
        ylog_warning(false, channel, "%s", text);
    }
    else
    {
        ylog_info(false, channel, "%s", text);
    }
    // Before the scope removes the listener, which would close without telling.
    return finish(listener);
}
} // namespace

int main(int argc, char** argv)
{
    platform::standard_streams_binary();
    request r;
    int code = parse(argc, argv, &r);
    if (code >= 0)
    {
        return code;
    }
    std::unique_ptr<ylog_socket_listener> listener = make_listener(r.viewer, r.port);
    if (listener == nullptr)
    {
        return usage_error("unknown viewer '" + r.viewer + "'");
    }
    if (r.text.empty())
    {
        return usage_error("no text to post");
    }
    outcome result = post(*listener, r.what, r.text.c_str());
    if (result == outcome::taken)
    {
        return 0;
    }
    std::fprintf(stderr,
                 result == outcome::not_reached ? "%s: no viewer could be reached on port %u\n"
                                                : "%s: the viewer on port %u did not take the message\n",
                 TOOL, static_cast<unsigned>(listener->port()));
    return 1;
}
