// The server's settings, from the client's initializationOptions and from
// workspace/didChangeConfiguration. Either may hold them directly or under "molvar":
//
//   | key             | value                                                 | default |
//   |-----------------|-------------------------------------------------------|---------|
//   | debounce        | milliseconds from the last change to the check, 0-10000 | 150   |
//   | buildFiles      | build.ninja files (or folders) that pair the tables   | none    |
//   | pairs           | [{"customization": path, "variants": path}]           | none    |
//   | disabledClasses | diagnostic classes not shown ("unknown-element")      | none    |
//
// Relative paths count from the first workspace folder. A key of the wrong type is ignored and
// keeps its value.
#pragma once

#include "json_rpc.h"
#include "table_pairing.h"

#include <chrono>
#include <set>
#include <string>

namespace lsp
{

struct server_settings
{
    std::chrono::milliseconds debounce{150};
    pairing_settings pairing;
    std::set<std::string> disabled_classes;
};

void read_settings(const json& given, server_settings& settings);

} // namespace lsp
