// ylog-send: posts a message to a log viewer from a shell script or a build step.
//
//     ylog-send [--viewer zor|windows|mirexa] [--port N] [--error|--warning|--status] TEXT...
//
// The viewer is the ZOR output window unless --viewer says otherwise; it is started when nobody
// listens, exactly as the tools start it. The words of TEXT are joined with blanks and sent as
// they stand (never used as a format). Exit 0 when the message was handed to a connected
// viewer, 1 when no viewer could be reached, 2 on a usage error.
#include "util/log_viewers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
enum class kind
{
    info,
    warning,
    error,
    status,
};

int usage(const char* program)
{
    std::fprintf(stderr,
                 "Usage: %s [--viewer zor|windows|mirexa] [--port N] [--error|--warning|--status] TEXT...\n",
                 program);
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
} // namespace

int main(int argc, char** argv)
{
    std::string viewer = "zor";
    uint16_t port = 0;
    kind what = kind::info;
    std::string text;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--viewer") == 0 && i + 1 < argc)
        {
            viewer = argv[++i];
        }
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
        {
            long value = std::strtol(argv[++i], nullptr, 10);
            if (value <= 0 || value > 65535)
            {
                return usage(argv[0]);
            }
            port = static_cast<uint16_t>(value);
        }
        else if (std::strcmp(argv[i], "--error") == 0)
        {
            what = kind::error;
        }
        else if (std::strcmp(argv[i], "--warning") == 0)
        {
            what = kind::warning;
        }
        else if (std::strcmp(argv[i], "--status") == 0)
        {
            what = kind::status;
        }
        else
        {
            text += text.empty() ? "" : " ";
            text += argv[i];
        }
    }
    std::unique_ptr<ylog_socket_listener> listener = make_listener(viewer, port);
    if (listener == nullptr || text.empty())
    {
        return usage(argv[0]);
    }

    if (what == kind::status)
    {
        listener->status(text.c_str());
    }
    else
    {
        ylog_listener_scope scope;
        scope.set(listener.get());
        const char* channel = ylog_default_channel();
        if (what == kind::error)
        {
            ylog_error(false, channel, "%s", text.c_str());
        }
        else if (what == kind::warning)
        {
            ylog_warning(false, channel, "%s", text.c_str());
        }
        else
        {
            ylog_info(false, channel, "%s", text.c_str());
        }
        // Leaving the scope removes the listener; the ZOR one says goodbye at that moment.
        bool reached = listener->connected();
        return reached ? 0 : 1;
    }
    return listener->connected() ? 0 : 1;
}
