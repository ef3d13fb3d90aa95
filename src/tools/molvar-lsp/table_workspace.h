// The open tables and what the checks found in them.
//
// Every open document is checked together with the other table of its vehicle (table_pairing.h):
// that table's unsaved text when it is open too, else its file. A change of either table holds
// the check back until the debounce has passed since the last change; the check then publishes
// the findings of both tables that are open, so an edit of the customization table updates the
// variant table's reference findings too.
#pragma once

#include "json_rpc.h"
#include "server_settings.h"
#include "table_pairing.h"
#include "text_document.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lsp
{

struct table_analysis;

// One textDocument/publishDiagnostics.
struct published_diagnostics
{
    std::string uri;
    std::optional<int64_t> version;
    json diagnostics = json::array();
};

class table_workspace
{
public:
    using clock = std::chrono::steady_clock;

    table_workspace();
    ~table_workspace();

    server_settings settings;
    position_encoding encoding = position_encoding::utf16;

    void open(const std::string& uri, std::string text, int64_t version, clock::time_point now);
    // Applies one didChange: full texts and ranged edits in order. False when the document is not
    // open.
    bool change(const std::string& uri, const json& changes, int64_t version, clock::time_point now);
    // Forgets the document; answers the empty publication that clears its findings.
    published_diagnostics close(const std::string& uri, clock::time_point now);
    // Settings changed: every open document is checked again.
    void recheck_all(clock::time_point now);

    std::optional<clock::time_point> next_deadline() const;
    std::vector<published_diagnostics> run_due(clock::time_point now);

    // The features; null when the document is not open or nothing applies.
    json hover(const std::string& uri, text_position at);
    json completion(const std::string& uri, text_position at);
    json definition(const std::string& uri, text_position at);
    json references(const std::string& uri, text_position at, bool include_declaration);
    json document_symbols(const std::string& uri);
    json code_actions(const std::string& uri, const json& range);

private:
    struct open_table
    {
        text_document document;
        std::string path; // normalized; empty for a URI that names no file
        pair_lookup pair;
        std::shared_ptr<table_analysis> analysis; // of the last check; shared with the partner
        json published = json::array();
    };

    open_table* find(const std::string& uri);
    open_table* find_by_path(const std::string& path);
    void schedule(const std::string& uri, clock::time_point when);
    // Checks one document with its partner; appends the publications of both.
    void check(open_table& table, std::vector<published_diagnostics>& out);
    json converted(const table_analysis& analysis, bool is_variants) const;
    // For a hover over a name the other table defines: which it is and where, or that it is not there.
    std::string where_defined(const std::string& uri, text_position at);

    std::map<std::string, open_table> tables;
    std::map<std::string, clock::time_point> due;
    table_pairing pairing;
};

} // namespace lsp
