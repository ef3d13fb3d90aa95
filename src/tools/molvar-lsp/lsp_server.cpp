/*
 * Runs the server's side of the language server protocol between framed input and a write
 * callback. A frame event goes through receive to dispatch, which checks the envelope and the
 * session state, then hands requests to answer and notifications to notified; both pass the work
 * on to the workspace. The session moves from uninitialized to initialized to shut down, and most
 * messages are taken only in the middle state. Diagnostics leave separately, through publish, when
 * run_due is called or a document is closed.
 */
#include "lsp_server.h"

#include "file_uri.h"

#include "ylib_version.h"

#include <exception>
#include <stdexcept>

namespace lsp
{

namespace
{

// A request no handler takes: answered with MethodNotFound.
struct unknown_method : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

text_position position_at(const json& params)
{
    const json& position = object_at(params, "position");
    // A missing position arrives here as the empty object and fails the same test. In a request
    // the throw turns into an invalid params answer; the get calls below throw likewise on a value
    // that is not a number.
    if (!position.is_object() || !position.contains("line") || !position.contains("character"))
    {
        throw std::invalid_argument("the request has no position");
    }
    return text_position{position.at("line").get<uint32_t>(), position.at("character").get<uint32_t>()};
}

std::string uri_at(const json& params)
{
    std::string uri = string_at(object_at(params, "textDocument"), "uri");
    if (uri.empty())
    {
        throw std::invalid_argument("the request names no textDocument");
    }
    return uri;
}

bool offers_utf8(const json& params)
{
    // A level missing from the capabilities yields an empty object, so the search simply finds
    // nothing and the answer is false.
    const json& encodings = object_at(object_at(params, "capabilities"), "general");
    auto found = encodings.find("positionEncodings");
    if (found == encodings.end() || !found->is_array())
    {
        return false;
    }
    for (const json& encoding : *found)
    {
        if (encoding == "utf-8")
        {
            return true;
        }
    }
    return false;
}

} // namespace

lsp_server::lsp_server(std::function<void(const std::string&)> write) : write_message(std::move(write)) {}

void lsp_server::send(const json& message)
{
    // Everything the server sends passes through here: the text is made first and then framed,
    // since the frame goes around the finished bytes.
    write_message(frame_message(message_text(message)));
}

void lsp_server::publish(const std::vector<published_diagnostics>& batches)
{
    for (const published_diagnostics& batch : batches)
    {
        json params{{"uri", batch.uri}, {"diagnostics", batch.diagnostics}};
        // The version is optional, and the key is left out rather than sent as null.
        if (batch.version)
        {
            params["version"] = *batch.version;
        }
        send(make_notification("textDocument/publishDiagnostics", std::move(params)));
    }
}

void lsp_server::receive(const frame_event& event, clock::time_point now)
{
    switch (event.kind)
    {
    case frame_event_kind::none:
        return;
    case frame_event_kind::message:
        receive(event.body, now);
        return;
    case frame_event_kind::too_large:
        // The body was refused before it could be parsed, so its id is unknown and the error
        // carries a null one.
        send(make_error(nullptr, rpc_error::invalid_request,
                        "message of " + std::to_string(event.declared) + " bytes refused: the limit is " +
                            std::to_string(MAX_MESSAGE_BYTES) + " bytes"));
        return;
    case frame_event_kind::bad_header:
        send(make_error(nullptr, rpc_error::parse_error, "malformed message header: " + event.problem));
        return;
    }
}

void lsp_server::receive(std::string_view body, clock::time_point now)
{
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded())
    {
        send(make_error(nullptr, rpc_error::parse_error, "the message is not JSON"));
        return;
    }
    dispatch(message, now);
}

void lsp_server::dispatch(const json& message, clock::time_point now)
{
    json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
    // An id of another type, such as 1.5 or an array, is not echoed: the error goes out with a
    // null id.
    bool id_valid = id.is_null() || id.is_string() || id.is_number_integer();
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0" || !id_valid)
    {
        send(make_error(id_valid ? id : json(nullptr), rpc_error::invalid_request,
                        "not a JSON-RPC 2.0 message"));
        return;
    }
    auto method = message.find("method");
    if (method == message.end())
    {
        return; // an answer to a request of ours: the server sends none that waits for one
    }
    if (!method->is_string())
    {
        send(make_error(id, rpc_error::invalid_request, "the method is not a string"));
        return;
    }
    const std::string name = method->get<std::string>();
    const json params = message.value("params", json::object());
    // The presence of the key decides, not its value, so a message with "id": null is a request
    // and gets an answer.
    bool is_request = message.contains("id");
    if (!is_request)
    {
        // exit is honoured in every state, before initialize and after shutdown too. Other
        // notifications count only between the two and are otherwise dropped without an answer.
        if (name == "exit")
        {
            exit_requested = true;
        }
        else if (initialized && !shut_down)
        {
            try
            {
                notified(name, params, now);
            }
            catch (const std::exception&)
            {
                // A notification has no answer; one with bad params changes nothing.
            }
        }
        return;
    }
    // This comes before the shutdown test, so a shutdown sent too early is refused here and does
    // not change the state.
    if (name != "initialize" && !initialized)
    {
        send(make_error(id, rpc_error::server_not_initialized, "the server is not initialized"));
        return;
    }
    // From here on every request is refused, initialize and a second shutdown included.
    if (shut_down)
    {
        send(make_error(id, rpc_error::invalid_request, "the server is shut down"));
        return;
    }
    // unknown_method derives from std::exception, so its handler has to come first or such a
    // request would be reported as invalid params. The answer is complete before send is called,
    // so a handler that throws produces only the error.
    try
    {
        send(make_result(id, answer(name, params)));
    }
    catch (const unknown_method& unknown)
    {
        send(make_error(id, rpc_error::method_not_found, unknown.what()));
    }
    catch (const std::exception& bad)
    {
        send(make_error(id, rpc_error::invalid_params, std::string("invalid params: ") + bad.what()));
    }
}

json lsp_server::initialize(const json& params)
{
    if (initialized)
    {
        throw std::invalid_argument("initialize was already received");
    }
    initialized = true;
    // UTF-16 is the protocol's default encoding; UTF-8 is used only if the client lists it.
    workspace.encoding = offers_utf8(params) ? position_encoding::utf8 : position_encoding::utf16;
    auto folders = params.find("workspaceFolders");
    if (folders != params.end() && folders->is_array())
    {
        for (const json& folder : *folders)
        {
            // A folder whose URI is not a file: URI has no path and is skipped.
            std::string path = path_of_uri(string_at(folder, "uri"));
            if (!path.empty())
            {
                workspace.settings.pairing.workspace_folders.push_back(path);
            }
        }
    }
    std::string root = path_of_uri(string_at(params, "rootUri"));
    // rootUri is the older form of the same information, so it counts only when no workspace
    // folder gave a path.
    if (workspace.settings.pairing.workspace_folders.empty() && !root.empty())
    {
        workspace.settings.pairing.workspace_folders.push_back(root);
    }
    if (params.contains("initializationOptions"))
    {
        read_settings(params["initializationOptions"], workspace.settings);
    }
    // The encoding announced must be the one the workspace uses, or the two sides would count
    // columns differently. In the protocol, change 2 asks for incremental edits, which notified
    // passes on as contentChanges.
    json capabilities{
        {"positionEncoding", workspace.encoding == position_encoding::utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"hoverProvider", true},
        {"completionProvider", {{"triggerCharacters", {"<", "/"}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
    };
    return json{{"capabilities", capabilities},
                {"serverInfo", {{"name", "molvar-lsp"}, {"version", YLIB_VERSION}}}};
}

json lsp_server::answer(const std::string& method, const json& params)
{
    if (method == "initialize")
    {
        return initialize(params);
    }
    if (method == "shutdown")
    {
        // The null result is still sent for this request; the flag affects the messages after it
        // and stops run_due from publishing.
        shut_down = true;
        return nullptr;
    }
    if (method == "textDocument/hover")
    {
        return workspace.hover(uri_at(params), position_at(params));
    }
    if (method == "textDocument/completion")
    {
        return workspace.completion(uri_at(params), position_at(params));
    }
    if (method == "textDocument/definition")
    {
        return workspace.definition(uri_at(params), position_at(params));
    }
    if (method == "textDocument/references")
    {
        // A missing flag means false, while one that is not a boolean throws and is answered as
        // invalid params.
        bool declaration = object_at(params, "context").value("includeDeclaration", false);
        return workspace.references(uri_at(params), position_at(params), declaration);
    }
    if (method == "textDocument/documentSymbol")
    {
        return workspace.document_symbols(uri_at(params));
    }
    if (method == "textDocument/codeAction")
    {
        return workspace.code_actions(uri_at(params), object_at(params, "range"));
    }
    // The text reaches the client as the message of the MethodNotFound error.
    throw unknown_method("unknown method '" + method + "'");
}

void lsp_server::notified(const std::string& method, const json& params, clock::time_point now)
{
    if (method == "textDocument/didOpen")
    {
        const json& document = object_at(params, "textDocument");
        // The arguments are evaluated before the call, so a missing uri or text throws while the
        // workspace is still unchanged. dispatch swallows the exception.
        workspace.open(uri_at(params), document.at("text").get<std::string>(),
                       integer_at(document, "version", 0), now);
    }
    else if (method == "textDocument/didChange")
    {
        workspace.change(uri_at(params), params.at("contentChanges"),
                         integer_at(object_at(params, "textDocument"), "version", 0), now);
    }
    else if (method == "textDocument/didClose")
    {
        // What close returns is published at once instead of waiting for the next run_due.
        publish({workspace.close(uri_at(params), now)});
    }
    else if (method == "workspace/didChangeConfiguration")
    {
        // The settings are replaced before the recheck is requested, so that the open documents
        // are checked against the new ones.
        read_settings(params.value("settings", json()), workspace.settings);
        workspace.recheck_all(now);
    }
}

std::optional<lsp_server::clock::time_point> lsp_server::next_deadline() const
{
    return workspace.next_deadline();
}

void lsp_server::run_due(clock::time_point now)
{
    // After shutdown no more diagnostics go out, even if a check is still due.
    if (!shut_down)
    {
        publish(workspace.run_due(now));
    }
}

} // namespace lsp
