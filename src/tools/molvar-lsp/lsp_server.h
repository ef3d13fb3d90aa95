// The language server's protocol side: one JSON-RPC message at a time in, messages out, and
// the re-checks that the debounce holds back until their time.
//
//   | message                        | answer                                                     |
//   |--------------------------------|------------------------------------------------------------|
//   | a body that is no JSON         | ParseError, id null                                        |
//   | JSON that is no request or     | InvalidRequest (its id when it has one)                    |
//   | notification                   |                                                            |
//   | a request before initialize    | ServerNotInitialized; notifications are dropped            |
//   | a request after shutdown       | InvalidRequest                                             |
//   | an unknown request             | MethodNotFound; unknown notifications are ignored          |
//   | params of the wrong shape      | InvalidParams                                              |
//   | exit                           | the loop ends: exit code 0 after shutdown, 1 without       |
//
// The framing's own failures (a message above the limit, a malformed header) are answered here
// too, with id null, and the server goes on. Time is passed in, so the debounce runs on the
// caller's clock: a test or the fuzz target can step it.
#pragma once

#include "json_rpc.h"
#include "message_framing.h"
#include "table_workspace.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace lsp
{

class lsp_server
{
public:
    using clock = std::chrono::steady_clock;

    // `write` takes each outgoing message, framed.
    explicit lsp_server(std::function<void(const std::string&)> write);

    void receive(const frame_event& event, clock::time_point now);
    void receive(std::string_view body, clock::time_point now);

    // When the next held-back check is due; none while nothing waits.
    std::optional<clock::time_point> next_deadline() const;
    // Runs the checks that are due at `now` and publishes what they found.
    void run_due(clock::time_point now);

    bool should_exit() const { return exit_requested; }
    int exit_code() const { return shut_down ? 0 : 1; }

private:
    void dispatch(const json& message, clock::time_point now);
    json answer(const std::string& method, const json& params);
    void notified(const std::string& method, const json& params, clock::time_point now);
    json initialize(const json& params);
    void send(const json& message);
    void publish(const std::vector<published_diagnostics>& batches);

    std::function<void(const std::string&)> write_message;
    table_workspace workspace;
    bool initialized = false;
    bool shut_down = false;
    bool exit_requested = false;
};

} // namespace lsp
