// JSON-RPC 2.0 messages as the server reads and writes them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace lsp
{

using json = nlohmann::json;

// The error codes of JSON-RPC and of the language server protocol.
enum class rpc_error : int
{
    parse_error = -32700,
    invalid_request = -32600,
    method_not_found = -32601,
    invalid_params = -32602,
    internal_error = -32603,
    server_not_initialized = -32002,
    request_failed = -32803,
};

json make_result(const json& id, json result);
json make_error(const json& id, rpc_error code, const std::string& message);
json make_notification(const std::string& method, json params);

// The text of a message as it goes out: bytes that are not UTF-8 in a string (a table's text
// quoted in a message) are replaced rather than refused.
std::string message_text(const json& message);

// Safe reads of a field: the default when the object lacks it or it has another type.
std::string string_at(const json& object, const char* key, const std::string& fallback = {});
int64_t integer_at(const json& object, const char* key, int64_t fallback);
const json& object_at(const json& object, const char* key);

} // namespace lsp
