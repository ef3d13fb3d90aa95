/*
 * Keeps the tables open in the editor, decides when each is due for a check and turns the findings
 * into protocol JSON. Opening, changing and closing a document only record its text and set
 * deadlines; the checking happens in run_due, once a deadline given by next_deadline has passed.
 * There check pairs a table with its partner, copies both texts into one analysis, runs the checks
 * and has converted build the list for each open side. Two maps keyed by URI hold the state:
 * tables has the documents and their last results, due the pending deadlines.
 */
#include "table_workspace.h"

#include "file_uri.h"
#include "message_framing.h"
#include "table_analysis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lsp
{

namespace
{

// A table read from disk is refused above the size of a message: nothing larger could have
// been opened in the editor either.
constexpr uintmax_t MAX_TABLE_FILE_BYTES = MAX_MESSAGE_BYTES;

// A failed file_size returns the largest uintmax_t, so the size comparison refuses it as well as
// error does. An empty file counts as read: inserting an empty buffer sets the fail bit of
// content, not of in.
bool read_table_file(const std::string& path, std::string& text)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) ||
        std::filesystem::file_size(path, error) > MAX_TABLE_FILE_BYTES || error)
    {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    text = content.str();
    return static_cast<bool>(in) || in.eof();
}

json range_json(text_position begin, text_position end)
{
    return json{{"start", {{"line", begin.line}, {"character", begin.character}}},
                {"end", {{"line", end.line}, {"character", end.character}}}};
}

// In the protocol 1 is an error, 2 a warning and 3 information. The return after the switch covers
// a value outside the enumerators.
int severity_code(diagnostic_severity severity)
{
    switch (severity)
    {
    case diagnostic_severity::error:
        return 1;
    case diagnostic_severity::warning:
        return 2;
    case diagnostic_severity::note:
        return 3;
    }
    return 3;
}

} // namespace

table_workspace::table_workspace() = default;
table_workspace::~table_workspace() = default;

table_workspace::open_table* table_workspace::find(const std::string& uri)
{
    auto found = tables.find(uri);
    return found == tables.end() ? nullptr : &found->second;
}

table_workspace::open_table* table_workspace::find_by_path(const std::string& path)
{
    // Documents whose URI names no file all have an empty path, so an empty path must match none
    // of them; otherwise unrelated tables would be taken for partners.
    if (path.empty())
    {
        return nullptr;
    }
    for (auto& [uri, table] : tables)
    {
        if (table.path == path)
        {
            return &table;
        }
    }
    return nullptr;
}

// A document has one deadline, and a new one replaces the old. A later one makes the debounce
// work; an earlier one is how opening or closing a partner brings a waiting check forward.
void table_workspace::schedule(const std::string& uri, clock::time_point when)
{
    due[uri] = when;
}

void table_workspace::open(const std::string& uri, std::string text, int64_t version, clock::time_point now)
{
    open_table& table = tables[uri];
    table.document = text_document(uri, std::move(text), version);
    table.path = table_pairing::normalized(path_of_uri(uri));
    table.analysis.reset();
    table.published = json::array();
    schedule(uri, now); // a table just opened is checked at once
    // Its partner's references may resolve now: check the other open tables of the folder too.
    for (auto& [other_uri, other] : tables)
    {
        // other.pair comes from that table's last check; a table not checked yet has its own
        // deadline pending anyway. The test for an empty path keeps a table without a file from
        // matching those that have no partner.
        if (other_uri != uri && other.pair.partner == table.path && !table.path.empty())
        {
            schedule(other_uri, now);
        }
    }
}

bool table_workspace::change(const std::string& uri, const json& changes, int64_t version,
                             clock::time_point now)
{
    open_table* table = find(uri);
    if (table == nullptr || !changes.is_array())
    {
        return false;
    }
    // The positions of an edit refer to the text as the edits before it left it, so they are
    // applied one by one in list order. The at calls throw when a field is missing.
    for (const json& change : changes)
    {
        std::string text = change.at("text").get<std::string>();
        if (change.contains("range"))
        {
            const json& range = change["range"];
            text_position begin{range.at("start").at("line").get<uint32_t>(),
                                range.at("start").at("character").get<uint32_t>()};
            text_position end{range.at("end").at("line").get<uint32_t>(),
                              range.at("end").at("character").get<uint32_t>()};
            table->document.replace(begin, end, text, encoding);
        }
        else
        {
            table->document.replace(std::move(text));
        }
    }
    table->document.set_version(version);
    // Counted from the newest change: with a debounce of 300 ms, edits at 0 and 200 ms give one
    // check at 500 ms.
    schedule(uri, now + settings.debounce);
    return true;
}

published_diagnostics table_workspace::close(const std::string& uri, clock::time_point now)
{
    open_table* table = find(uri);
    // Copied before the erase, which destroys the entry that table points to. For a URI that is
    // not open the path stays empty, so no other table is scheduled.
    std::string path = table != nullptr ? table->path : std::string();
    tables.erase(uri);
    due.erase(uri);
    // The partner falls back to its file on disk.
    for (auto& [other_uri, other] : tables)
    {
        if (!path.empty() && other.pair.partner == path)
        {
            schedule(other_uri, now);
        }
    }
    published_diagnostics cleared;
    cleared.uri = uri;
    return cleared;
}

void table_workspace::recheck_all(clock::time_point now)
{
    for (auto& [uri, table] : tables)
    {
        schedule(uri, now);
    }
}

std::optional<table_workspace::clock::time_point> table_workspace::next_deadline() const
{
    std::optional<clock::time_point> earliest;
    for (const auto& [uri, when] : due)
    {
        if (!earliest || when < *earliest)
        {
            earliest = when;
        }
    }
    return earliest;
}

std::vector<published_diagnostics> table_workspace::run_due(clock::time_point now)
{
    std::vector<published_diagnostics> out;
    // The due URIs are collected first because check erases entries of due, which would break a
    // loop running over that map.
    std::vector<std::string> ready;
    for (const auto& [uri, when] : due)
    {
        if (when <= now)
        {
            ready.push_back(uri);
        }
    }
    for (const std::string& uri : ready)
    {
        if (due.erase(uri) == 0)
        {
            continue; // checked already with its partner in this round
        }
        if (open_table* table = find(uri))
        {
            check(*table, out);
        }
    }
    return out;
}

void table_workspace::check(open_table& table, std::vector<published_diagnostics>& out)
{
    auto is_open = [this](const std::string& path) { return find_by_path(path) != nullptr; };
    table.pair = pairing.find(table.path, table.document.text(), settings.pairing, is_open);
    if (table.pair.role == table_role::unknown)
    {
        // Not a vehicle table (the pipeline keeps many other tables in .xtbl files): nothing to say.
        table.analysis.reset();
        // An empty list is still published, as it replaces the findings of an earlier check, for
        // instance when an edit makes the text stop being a vehicle table.
        table.published = json::array();
        out.push_back({table.document.uri(), table.document.version(), json::array()});
        return;
    }
    bool is_variants = table.pair.role == table_role::variants;
    auto analysis = std::make_shared<table_analysis>();
    checked_table& own = is_variants ? analysis->variants : analysis->customization;
    checked_table& other = is_variants ? analysis->customization : analysis->variants;
    own.uri = table.document.uri();
    // A copy, so that the lines and columns of the findings keep matching this text while the
    // document is edited further.
    own.snapshot = text_document(own.uri, table.document.text(), table.document.version());
    std::string own_path = table.path.empty() ? own.uri : table.path;
    std::string other_path = table.pair.partner;
    open_table* partner = find_by_path(other_path);
    if (partner != nullptr && partner != &table)
    {
        other.uri = partner->document.uri();
        other.snapshot = text_document(other.uri, partner->document.text(), partner->document.version());
    }
    else if (std::string text; !other_path.empty() && read_table_file(other_path, text))
    {
        // Set only once the file was read, so an empty other.uri below means that the partner is
        // neither open nor readable. The version is 0 because a file on disk has none from the
        // editor.
        other.uri = uri_of_path(other_path);
        other.snapshot = text_document(other.uri, std::move(text), 0);
    }
    // run_check takes the customization path first and the variants path second, whichever table
    // started the check.
    run_check(*analysis, is_variants ? other_path : own_path, is_variants ? own_path : other_path);

    table.analysis = analysis;
    table.published = converted(*analysis, is_variants);
    if (other.uri.empty())
    {
        // An empty range at the entry offset carries this finding: a warning for a variant table,
        // whose references go unchecked, and information for a customization table. It is added
        // after converted has run, so disabled_classes does not filter it.
        text_position at = own.snapshot.position_of(entry_offset_of(own.snapshot.text()), encoding);
        json missing{
            {"range", range_json(at, at)},
            {"severity", is_variants ? 2 : 3},
            {"code", "table-pair"},
            {"source", "molvar"},
            {"message", is_variants ? "no customization table found for this variant table, so its slot, "
                                      "component and color references are not checked: looked for a molvar "
                                      "command naming it in build.ninja, <vehicle>_customization.xtbl beside "
                                      "it and the \"pairs\" setting"
                                    : "no variant table found for this customization table, so the variants "
                                      "that choose its components are not shown: looked for a molvar command "
                                      "naming it in build.ninja, <vehicle>_variants.xtbl beside it and the "
                                      "\"pairs\" setting"}};
        table.published.insert(table.published.begin(), missing);
    }
    out.push_back({table.document.uri(), table.document.version(), table.published});
    if (partner != nullptr && partner != &table)
    {
        // The partner was checked in the same call: publish it and spare it a second check.
        partner->pair = pair_lookup{is_variants ? table_role::customization : table_role::variants,
                                    table.pair.source, table.path};
        partner->analysis = analysis;
        partner->published = converted(*analysis, !is_variants);
        due.erase(partner->document.uri());
        out.push_back({partner->document.uri(), partner->document.version(), partner->published});
    }
}

json table_workspace::converted(const table_analysis& analysis, bool is_variants) const
{
    const std::vector<diagnostic>& found =
        is_variants ? analysis.result.variants : analysis.result.customization;
    const text_document& text = analysis.side(is_variants).snapshot;
    json diagnostics = json::array();
    for (const diagnostic& d : found)
    {
        if (settings.disabled_classes.count(d.class_name) > 0)
        {
            continue;
        }
        // The checks report lines and byte columns from 1; the snapshot they ran on turns these
        // into positions from 0 in the client's encoding.
        text_position begin = text.position_of_line_column(d.begin.line, d.begin.column, encoding);
        text_position end = text.position_of_line_column(d.end.line, d.end.column, encoding);
        // The range must not end before it begins: begin (4, 10) with end (4, 3) gives an empty
        // range at (4, 10).
        json item{{"range", range_json(begin, std::max(begin, end,
                                                       [](text_position a, text_position b) {
                                                           return a.line != b.line
                                                                      ? a.line < b.line
                                                                      : a.character < b.character;
                                                       }))},
                  {"severity", severity_code(d.severity)},
                  {"code", d.class_name},
                  {"source", "molvar"},
                  {"message", d.message}};
        json related = json::array();
        for (const diagnostic_note& note : d.notes)
        {
            // A note in the finding's own file belongs to this side, any other to the partner's.
            // When no partner was found that side has no URI to point at, and the note is dropped.
            const checked_table& side =
                note.file == d.file ? analysis.side(is_variants) : analysis.side(!is_variants);
            if (side.uri.empty())
            {
                continue;
            }
            text_position at = side.snapshot.position_of_line_column(note.at.line, note.at.column, encoding);
            related.push_back({{"location", {{"uri", side.uri}, {"range", range_json(at, at)}}},
                               {"message", note.message}});
        }
        if (!related.empty())
        {
            item["relatedInformation"] = related;
        }
        diagnostics.push_back(item);
    }
    return diagnostics;
}

} // namespace lsp
