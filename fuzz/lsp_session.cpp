// Whole sessions of the language server: the input is the byte stream a client sends (framed
// messages, or anything else), fed to the framing and the server as they would arrive. Time
// moves on by a debounce after every message, so each change is checked. Every message the
// server sends must be framed and hold one JSON-RPC object; nothing may crash it.
#include "lsp_server.h"
#include "message_framing.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void check_sent(const std::string& framed)
{
    lsp::frame_reader reader;
    reader.feed(framed);
    lsp::frame_event event = reader.next();
    if (event.kind != lsp::frame_event_kind::message || reader.next().kind != lsp::frame_event_kind::none)
    {
        std::abort();
    }
    nlohmann::json message = nlohmann::json::parse(event.body, nullptr, false);
    if (message.is_discarded() || !message.is_object() || message.value("jsonrpc", "") != "2.0")
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lsp::lsp_server server(check_sent);
    lsp::frame_reader reader;
    auto now = std::chrono::steady_clock::time_point();
    // Fed in two pieces, so a message split across reads is taken apart too.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::string_view piece : {input.substr(0, size / 2), input.substr(size / 2)})
    {
        reader.feed(piece);
        for (lsp::frame_event event = reader.next(); event.kind != lsp::frame_event_kind::none;
             event = reader.next())
        {
            server.receive(event, now);
            if (server.should_exit())
            {
                return 0;
            }
            now += std::chrono::milliseconds(200);
            server.run_due(now);
        }
    }
    return 0;
}
