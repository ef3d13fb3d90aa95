/*
 * Builds the JSON-RPC envelopes that the server sends and reads fields of incoming messages
 * without throwing on a missing or mistyped one.
 */
#include "json_rpc.h"

namespace lsp
{

json make_result(const json& id, json result)
{
    return json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json make_error(const json& id, rpc_error code, const std::string& message)
{
    return json{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
}

json make_notification(const std::string& method, json params)
{
    return json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

std::string message_text(const json& message)
{
    // The indent of -1 gives compact output on one line. With the library's default strict
    // handler, dump would throw on invalid UTF-8.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string string_at(const json& object, const char* key, const std::string& fallback)
{
    if (!object.is_object())
    {
        return fallback;
    }
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

int64_t integer_at(const json& object, const char* key, int64_t fallback)
{
    if (!object.is_object())
    {
        return fallback;
    }
    auto found = object.find(key);
    // A number written with a fraction, such as 3.0, is not an integer to the library and gives
    // the fallback.
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : fallback;
}

const json& object_at(const json& object, const char* key)
{
    // The shared empty object lets calls be nested without checks at each level. Otherwise the
    // result refers into the argument, which must outlive it.
    static const json empty = json::object();
    if (!object.is_object())
    {
        return empty;
    }
    auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : empty;
}

} // namespace lsp
