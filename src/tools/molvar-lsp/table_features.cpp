// The requests that answer from a table's text and from its last check: hover, completion,
// definition, references, document symbols and quick fixes (table_workspace.h).
//
// Positions of the check's names and findings are those of the text that was checked (the
// analysis keeps it); the place asked about is read in the same text, so an answer between an
// edit and its check is the answer for the text before the edit.
#include "table_analysis.h"
#include "table_workspace.h"

#include "cursor_context.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace lsp
{

namespace
{

// The sizes are compared first, which also keeps std::equal from reading past the end of `b`. The
// casts to unsigned char matter because tolower is undefined for negative values, which bytes
// above 127 become where char is signed. `Hood` and `hood` match only when case_sensitive is
// false.
bool same_name(const std::string& a, const std::string& b, bool case_sensitive)
{
    if (case_sensitive)
    {
        return a == b;
    }
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// Color entries are looked up by a case-sensitive checksum; slots and components ignore case.
bool names_symbol(symbol_kind kind, const std::string& name, const std::string& parent,
                  const table_symbol& symbol)
{
    // Kind, name and parent must all agree, since the same component name may stand under several
    // slots. Only the name of a color_slot is compared exactly; its parent, like the other names,
    // ignores case, so a color `Red` of `Rim` matches parent `rim` but not name `red`.
    return symbol.kind == kind && same_name(symbol.name, name, kind == symbol_kind::color_slot) &&
           same_name(symbol.parent, parent, false);
}

// Converts positions recorded by the check into the line and character pairs sent to the client.
// The text passed in must be the snapshot the check read, because the same line and column can
// fall on other characters after an edit.
json range_of(const text_document& text, source_position begin, source_position end,
              position_encoding encoding)
{
    text_position from = text.position_of_line_column(begin.line, begin.column, encoding);
    text_position to = text.position_of_line_column(end.line, end.column, encoding);
    return json{{"start", {{"line", from.line}, {"character", from.character}}},
                {"end", {{"line", to.line}, {"character", to.character}}}};
}

// The counterpart of range_of for offsets, which hover and completion take from the live document
// instead of the checked snapshot.
json range_of_offsets(const text_document& text, size_t begin, size_t end, position_encoding encoding)
{
    text_position from = text.position_of(begin, encoding);
    text_position to = text.position_of(end, encoding);
    return json{{"start", {{"line", from.line}, {"character", from.character}}},
                {"end", {{"line", to.line}, {"character", to.character}}}};
}

// Both ends count as inside, because `before` accepts equal columns on the same line. For a name
// from 3:5 to 3:9, the places 3:5 and 3:9 are contained and 3:10 is not, so a cursor resting just
// behind the last character still finds the name.
bool contains(source_position begin, source_position end, source_position at)
{
    auto before = [](source_position a, source_position b)
    { return a.line != b.line ? a.line < b.line : a.column <= b.column; };
    return before(begin, at) && before(at, end);
}

// Goes from the client's position to an offset and from there to the line and column form that the
// check's results use, so the outcome can be compared with them through `contains`. It has to be
// given the snapshot those results belong to.
source_position line_column(const text_document& text, text_position at, position_encoding encoding)
{
    source_position position{};
    text.line_column_of(text.offset_of(at, encoding), position.line, position.column);
    return position;
}

bool is_reference(element_kind kind)
{
    return kind == element_kind::reference_slot || kind == element_kind::reference_component ||
           kind == element_kind::reference_color_slot || kind == element_kind::reference_color ||
           kind == element_kind::reference_palette;
}

// Slot colors and plain colors both lead to color_slot through the default branch. Kinds that are
// no reference end there too, so the answer means something only after is_reference has accepted
// the kind, as completion does.
symbol_kind referenced_kind(element_kind kind)
{
    switch (kind)
    {
    case element_kind::reference_slot:
        return symbol_kind::slot;
    case element_kind::reference_component:
        return symbol_kind::component;
    case element_kind::reference_palette:
        return symbol_kind::palette;
    default:
        return symbol_kind::color_slot;
    }
}

// The word is shown to the user in hover texts, completion details and the outline. The two color
// kinds share one word, and the return behind the switch covers a value outside the listed kinds.
const char* symbol_word(symbol_kind kind)
{
    switch (kind)
    {
    case symbol_kind::slot:
        return "slot";
    case symbol_kind::component:
        return "component";
    case symbol_kind::color_slot:
        return "color";
    case symbol_kind::color:
        return "color";
    case symbol_kind::palette:
        return "palette";
    case symbol_kind::variant:
        return "variant";
    }
    return "name";
}

// The entry of the element at the context's place: the tag's element, or the innermost open one.
const table_element* element_at(table_kind kind, const cursor_context& context)
{
    // The path holds the described elements among the open ones and is complete when it is exactly
    // one shorter than the open list. With three elements open, two entries mean that all is
    // described; one entry means the cursor stands in something the description does not know.
    std::vector<const table_element*> path = described_path(kind, context);
    bool described = path.size() + 1 == context.open.size();
    switch (context.place)
    {
    case cursor_place::open_name:
        // With nothing open yet the tag being typed is the outermost one, so the lookup goes ahead
        // with a null parent. With open elements but an incomplete path there is no known parent,
        // and looking the name up under the last known one could give the wrong entry.
        if (!described && !context.open.empty())
        {
            return nullptr;
        }
        return find_child_element(kind, path.empty() ? nullptr : path.back(), context.token.c_str());
    case cursor_place::close_name:
    case cursor_place::text:
    case cursor_place::between_tags:
        // An incomplete path gives null here, since its last entry would be an outer element and
        // not the one around the cursor.
        return described && !path.empty() ? path.back() : nullptr;
    case cursor_place::nowhere:
        return nullptr;
    }
    return nullptr;
}

// Builds markdown in up to three paragraphs: name with kind and parent, then the facts, then the
// summary. Optional fields of the description are tested before use, because a null char pointer
// must not reach std::string. Hover shows the text directly and completion attaches it to each
// element name.
std::string describe_element(const table_element& element)
{
    std::string text = "**" + std::string(element.name) + "** (" + element_kind_text(element.kind);
    bool number = element.kind == element_kind::int_number || element.kind == element_kind::uint_number ||
                  element.kind == element_kind::float_number;
    if (number && element.bits > 0)
    {
        text += ", " + std::to_string(element.bits) + " bits";
    }
    text += ")";
    if (element.parent != nullptr)
    {
        text += " in `" + std::string(element.parent) + "`";
    }
    std::vector<std::string> facts;
    // Floating-point numbers show their bit count but no range. An unsigned element with 8 bits,
    // min 0 and max 255 gets `8 bits` in the heading and `Range 0 to 255.` among the facts.
    if (number && element.kind != element_kind::float_number && element.bits > 0)
    {
        facts.push_back("Range " + std::to_string(element.min) + " to " + std::to_string(element.max) + ".");
    }
    if (element.kind == element_kind::choice && element.choices != nullptr)
    {
        std::string words = "One of:";
        // The list of choices has no stored length and ends at a null pointer, so a table of
        // choices without that last null would be read past its end.
        for (const char* const* choice = element.choices; *choice != nullptr; ++choice)
        {
            words += std::string(" `") + *choice + "`";
        }
        facts.push_back(words + ".");
    }
    if (element.default_text != nullptr)
    {
        facts.push_back("Absent: " + std::string(element.default_text) + ".");
    }
    if (element.required)
    {
        facts.push_back("Required.");
    }
    for (size_t i = 0; i < facts.size(); ++i)
    {
        // The first fact opens a new paragraph and the following ones continue it after a blank;
        // without facts no empty paragraph appears.
        text += (i == 0 ? "\n\n" : " ") + facts[i];
    }
    if (element.summary != nullptr)
    {
        text += "\n\n" + std::string(element.summary);
    }
    return text;
}

// The reference of the table `is_variants` names whose text holds `place`; null when none does.
const table_reference* reference_at(const table_analysis& analysis, bool is_variants, source_position place)
{
    table_kind own_kind = is_variants ? table_kind::variants : table_kind::customization;
    for (const table_reference& reference : analysis.result.references)
    {
        if (reference.table == own_kind && contains(reference.begin, reference.end, place))
        {
            return &reference;
        }
    }
    return nullptr;
}

// The customization table's definition of what a reference names; null when it has none.
const table_symbol* definition_of(const table_analysis& analysis, const table_reference& reference)
{
    // The first match in the order of the list wins, so a name defined twice leads to its earlier
    // entry.
    for (const table_symbol& symbol : analysis.result.customization_symbols)
    {
        if (names_symbol(reference.kind, reference.name, reference.parent, symbol))
        {
            return &symbol;
        }
    }
    return nullptr;
}

} // namespace

std::string table_workspace::where_defined(const std::string& uri, text_position at)
{
    open_table* table = find(uri);
    if (table == nullptr || !table->analysis)
    {
        return {};
    }
    const table_analysis& analysis = *table->analysis;
    bool is_variants = table->pair.role == table_role::variants;
    const table_reference* reference =
        reference_at(analysis, is_variants, line_column(analysis.side(is_variants).snapshot, at, encoding));
    if (reference == nullptr)
    {
        return {};
    }
    std::string what = std::string(symbol_word(reference->kind)) + " `" + reference->name + "`";
    if (!reference->parent.empty())
    {
        what += " of `" + reference->parent + "`";
    }
    if (const table_symbol* symbol = definition_of(analysis, *reference))
    {
        return "The " + what + ", line " + std::to_string(symbol->begin.line) +
               " of the customization table.";
    }
    // An empty uri means that no customization table took part in the check, so the name can't be
    // called undefined; the wording keeps that case apart from a name searched for and not found.
    return analysis.customization.uri.empty() ? "The " + what + " (no customization table is paired)."
                                              : "No " + what + " in the customization table.";
}

// Reads the live document, so element descriptions appear even before a first check; only the
// sentence from where_defined depends on one. The null result stands for no hover, which also
// covers the blank space between tags, although element_at would name the enclosing element there.
json table_workspace::hover(const std::string& uri, text_position at)
{
    open_table* table = find(uri);
    if (table == nullptr || table->pair.role == table_role::unknown)
    {
        return nullptr;
    }
    table_kind kind =
        table->pair.role == table_role::variants ? table_kind::variants : table_kind::customization;
    const text_document& document = table->document;
    cursor_context context = context_at(document.text(), document.offset_of(at, encoding));
    const table_element* element = element_at(kind, context);
    if (element == nullptr || context.place == cursor_place::between_tags)
    {
        return nullptr;
    }
    std::string text = describe_element(*element);
    if (context.place == cursor_place::text)
    {
        // Each addition is put in front of the text so far, so the reader sees where the name is
        // defined first, then what the value is stored as, and the general description last. An
        // empty answer from either call leaves no gap.
        std::string stored = describe_stored_value(*element, context.token);
        if (!stored.empty())
        {
            text = "`" + context.token + "`: " + stored + "\n\n" + text;
        }
        std::string named = where_defined(uri, at);
        if (!named.empty())
        {
            text = named + "\n\n" + text;
        }
    }
    return json{{"contents", {{"kind", "markdown"}, {"value", text}}},
                {"range", range_of_offsets(document, context.token_begin, context.token_end, encoding)}};
}

// Offers one of three lists, chosen by the cursor's place: element names where a tag may stand,
// the fixed words of a choice, or names defined in the customization table. The first two need
// only the live document; the third needs an earlier check. An empty array is returned wherever
// nothing can be offered.
json table_workspace::completion(const std::string& uri, text_position at)
{
    json items = json::array();
    open_table* table = find(uri);
    if (table == nullptr || table->pair.role == table_role::unknown)
    {
        return items;
    }
    table_kind kind =
        table->pair.role == table_role::variants ? table_kind::variants : table_kind::customization;
    const text_document& document = table->document;
    size_t offset = document.offset_of(at, encoding);
    cursor_context context = context_at(document.text(), offset);
    std::vector<const table_element*> path = described_path(kind, context);
    bool described = path.size() + 1 == context.open.size();
    // With an undescribed element around the cursor the allowed children are unknown, so nothing
    // is offered instead of children of some outer element.
    if (!described || context.place == cursor_place::nowhere || context.place == cursor_place::close_name)
    {
        return items;
    }
    const table_element* innermost = path.empty() ? nullptr : path.back();
    // A leaf that is still empty has its cursor between two tags, yet what belongs there is a
    // value. So between tags counts as a value place when the innermost element is not a
    // container, and as a place for child elements otherwise.
    bool in_value = context.place == cursor_place::text ||
                    (context.place == cursor_place::between_tags && innermost != nullptr &&
                     innermost->kind != element_kind::container);
    // Between tags there is no token to replace, so the range is empty and the text is inserted at
    // the cursor. Elsewhere the whole token is replaced, including the part behind the cursor, so
    // that accepting an item leaves no remains of the old word.
    json replaced = context.place == cursor_place::between_tags
                        ? range_of_offsets(document, offset, offset, encoding)
                        : range_of_offsets(document, context.token_begin, context.token_end, encoding);
    if (!in_value)
    {
        // Element names: the children the description gives the innermost open element.
        int16_t parent_index = innermost == nullptr ? -1 : table_element_index(kind, innermost);
        for (const table_element& element : table_elements(kind))
        {
            if (element.parent_index != parent_index)
            {
                continue;
            }
            // Behind an opening `<` only the name is inserted, because the bracket is already
            // typed. Between tags the item brings the complete pair, for an element `Slot` the
            // text `<Slot></Slot>`.
            std::string insert = context.place == cursor_place::open_name
                                     ? std::string(element.name)
                                     : "<" + std::string(element.name) + "></" + element.name + ">";
            items.push_back({{"label", element.name},
                             {"kind", 10},
                             {"detail", element_kind_text(element.kind)},
                             {"documentation", {{"kind", "markdown"}, {"value", describe_element(element)}}},
                             {"textEdit", {{"range", replaced}, {"newText", insert}}}});
        }
        return items;
    }
    if (innermost->kind == element_kind::choice && innermost->choices != nullptr)
    {
        for (const char* const* choice = innermost->choices; *choice != nullptr; ++choice)
        {
            items.push_back({{"label", *choice},
                             {"kind", 20},
                             {"textEdit", {{"range", replaced}, {"newText", *choice}}}});
        }
        return items;
    }
    // Numbers, free text and text inside a container end here without suggestions. The reference
    // test also has to come before referenced_kind, which turns every unlisted kind into a color
    // slot.
    if (!is_reference(innermost->kind) || !table->analysis)
    {
        return items;
    }
    // Names of the customization table; a component of the slot named beside it, a color of
    // the component named beside it.
    symbol_kind wanted = referenced_kind(innermost->kind);
    std::string parent;
    if (context.open.size() >= 2 && (wanted == symbol_kind::component || wanted == symbol_kind::color_slot))
    {
        // The last open element is the reference itself, so the one before it is the element
        // holding both the reference and its neighbour. The search for the neighbour is limited to
        // the stretch up to the holder's first close tag; while that tag is not typed yet, find
        // gives npos.
        size_t holder = context.open[context.open.size() - 2].name_offset;
        std::string_view text = document.text();
        size_t limit = text.find("</" + context.open[context.open.size() - 2].name, holder);
        parent =
            child_text_before(text, holder, limit, wanted == symbol_kind::component ? "Slot" : "Component");
    }
    std::vector<std::string> seen;
    for (const table_symbol& symbol : table->analysis->result.customization_symbols)
    {
        // An empty parent switches the filter off, so all names of the wanted kind are offered
        // while the neighbour is not filled in. The same name can then come from several parents:
        // a component `Stock` under two slots is listed once, with the detail of the first slot.
        if (symbol.kind != wanted || (!parent.empty() && !same_name(symbol.parent, parent, false)) ||
            std::find(seen.begin(), seen.end(), symbol.name) != seen.end())
        {
            continue;
        }
        seen.push_back(symbol.name);
        std::string detail = symbol.parent.empty()
                                 ? std::string(symbol_word(symbol.kind))
                                 : std::string(symbol_word(symbol.kind)) + " of " + symbol.parent;
        items.push_back({{"label", symbol.name},
                         {"kind", 18},
                         {"detail", detail},
                         {"textEdit", {{"range", replaced}, {"newText", symbol.name}}}});
    }
    return items;
}

// Leads from a reference in either table to its entry in the customization table. The place is
// looked up in the asking table's snapshot, while the resulting range is computed in the
// customization snapshot, where the symbol's positions belong.
json table_workspace::definition(const std::string& uri, text_position at)
{
    open_table* table = find(uri);
    if (table == nullptr || !table->analysis)
    {
        return nullptr;
    }
    const table_analysis& analysis = *table->analysis;
    bool is_variants = table->pair.role == table_role::variants;
    const table_reference* reference =
        reference_at(analysis, is_variants, line_column(analysis.side(is_variants).snapshot, at, encoding));
    const table_symbol* symbol = reference != nullptr ? definition_of(analysis, *reference) : nullptr;
    if (symbol == nullptr || analysis.customization.uri.empty())
    {
        return nullptr;
    }
    return json{{"uri", analysis.customization.uri},
                {"range", range_of(analysis.customization.snapshot, symbol->begin, symbol->end, encoding)}};
}

// Works in two steps: settle which symbol is meant, from a reference or from a definition under
// the cursor, then collect the references of both tables that name it. A reference without a
// definition still finds the others of the same name.
json table_workspace::references(const std::string& uri, text_position at, bool include_declaration)
{
    json locations = json::array();
    open_table* table = find(uri);
    if (table == nullptr || !table->analysis)
    {
        return locations;
    }
    const table_analysis& analysis = *table->analysis;
    bool is_variants = table->pair.role == table_role::variants;
    source_position place = line_column(analysis.side(is_variants).snapshot, at, encoding);
    const table_symbol* target = nullptr;
    std::optional<table_symbol> named; // a reference's target, found even when it resolves nowhere
    if (const table_reference* reference = reference_at(analysis, is_variants, place))
    {
        named = table_symbol{reference->kind, reference->name, reference->parent, {}, {}};
    }
    for (const table_symbol& symbol : analysis.result.customization_symbols)
    {
        // A reference under the cursor decides by name. Otherwise the cursor may be on a
        // definition, which is tested by position and only for the customization table, since
        // these symbols have no positions in the variants text.
        if (named ? names_symbol(named->kind, named->name, named->parent, symbol)
                  : !is_variants && contains(symbol.begin, symbol.end, place))
        {
            target = &symbol;
            break;
        }
    }
    if (target == nullptr && !named)
    {
        return locations;
    }
    const table_symbol& wanted = target != nullptr ? *target : *named;
    if (include_declaration && target != nullptr && !analysis.customization.uri.empty())
    {
        locations.push_back(
            {{"uri", analysis.customization.uri},
             {"range", range_of(analysis.customization.snapshot, target->begin, target->end, encoding)}});
    }
    for (const table_reference& reference : analysis.result.references)
    {
        const checked_table& side = analysis.side(reference.table == table_kind::variants);
        // A side without a uri has no document a location could point to. The name test uses the
        // same rules as definition_of, so both requests agree on what belongs together.
        if (side.uri.empty() || !names_symbol(reference.kind, reference.name, reference.parent, wanted))
        {
            continue;
        }
        locations.push_back({{"uri", side.uri},
                             {"range", range_of(side.snapshot, reference.begin, reference.end, encoding)}});
    }
    return locations;
}

// Builds the outline in one pass over the symbols in their listed order. It relies on a holder
// being listed before what it holds; a symbol whose parent does not match the latest holder is
// placed at the top level instead of being dropped.
json table_workspace::document_symbols(const std::string& uri)
{
    json outline = json::array();
    open_table* table = find(uri);
    if (table == nullptr || !table->analysis)
    {
        return outline;
    }
    const table_analysis& analysis = *table->analysis;
    bool is_variants = table->pair.role == table_role::variants;
    const text_document& text = analysis.side(is_variants).snapshot;
    const std::vector<table_symbol>& symbols =
        is_variants ? analysis.result.variant_symbols : analysis.result.customization_symbols;
    // Each symbol stands under the latest one of the kind that holds it, when that one has the
    // symbol's parent as its name: components under their slot, colors under their component,
    // palettes under their color.
    json* holders[3] = {nullptr, nullptr, nullptr}; // slot, component, color
    for (const table_symbol& symbol : symbols)
    {
        if (symbol.begin.line == 0)
        {
            continue;
        }
        // The array is indexed by the numeric value of symbol_kind, so a kind added to or moved
        // within that enumeration needs the same change here.
        static const int kinds[] = {2, 5, 22, 22, 14, 13}; // module, class, enum member, constant, variable
        json node{{"name", symbol.name.empty() ? std::string("(no name)") : symbol.name},
                  {"detail", symbol_word(symbol.kind)},
                  {"kind", kinds[static_cast<int>(symbol.kind)]},
                  {"range", range_of(text, symbol.begin, symbol.end, encoding)},
                  {"selectionRange", range_of(text, symbol.begin, symbol.end, encoding)},
                  {"children", json::array()}};
        // The level is the depth in the outline. Kinds outside the three listed, variants among
        // them, get level 0, have no holder and take the first place in `holders` themselves.
        int level = symbol.kind == symbol_kind::component    ? 1
                    : symbol.kind == symbol_kind::color_slot ? 2
                    : symbol.kind == symbol_kind::palette    ? 3
                                                             : 0;
        json* holder = level > 0 ? holders[level - 1] : nullptr;
        json* placed = nullptr;
        if (holder != nullptr && same_name((*holder)["name"].get<std::string>(), symbol.parent, false))
        {
            (*holder)["children"].push_back(node);
            // push_back stores a copy of the node, so the pointer must go to the stored element;
            // children added to the local `node` would not show up in the outline.
            placed = &(*holder)["children"].back();
        }
        else
        {
            outline.push_back(node);
            placed = &outline.back();
        }
        if (level < 3)
        {
            holders[level] = placed;
            // A new holder ends the reach of the deeper ones. After slot `Hood` is followed by
            // slot `Door`, a color can no longer be hung under a component of `Hood`, even when
            // the names match.
            for (int deeper = level + 1; deeper < 3; ++deeper)
            {
                holders[deeper] = nullptr;
            }
        }
    }
    return outline;
}

// Offers a quick fix for each finding of the asking table that has edits and touches the requested
// lines. The edits carry positions of the checked text, so the snapshot must equal the live
// document before any of them is handed out.
json table_workspace::code_actions(const std::string& uri, const json& range)
{
    json actions = json::array();
    open_table* table = find(uri);
    if (table == nullptr || !table->analysis)
    {
        return actions;
    }
    const table_analysis& analysis = *table->analysis;
    bool is_variants = table->pair.role == table_role::variants;
    const checked_table& own = analysis.side(is_variants);
    if (own.snapshot.version() != table->document.version() || own.snapshot.text() != table->document.text())
    {
        return actions; // the fixes are for a text the editor no longer has
    }
    auto line_of = [&range](const char* end)
    { return static_cast<uint32_t>(range.at(end).at("line").get<int64_t>()); };
    uint32_t first = line_of("start");
    uint32_t last = line_of("end");
    const std::vector<diagnostic>& found =
        is_variants ? analysis.result.variants : analysis.result.customization;
    for (const diagnostic& d : found)
    {
        if (settings.disabled_classes.count(d.class_name) > 0)
        {
            continue;
        }
        if (!d.fix || d.fix->edits.empty() || d.begin.line == 0 || d.begin.line - 1 > last ||
            d.end.line - 1 < first)
        {
            continue;
        }
        json edits = json::array();
        for (const diagnostic_edit& e : d.fix->edits)
        {
            // All edits of a fix go into one action, so that the client applies them together; the
            // title shows the replacement of the first edit only.
            edits.push_back(
                {{"range", range_of(own.snapshot, e.begin, e.end, encoding)}, {"newText", e.replacement}});
        }
        json shown{{"range", range_of(own.snapshot, d.begin, d.end, encoding)},
                   {"severity", d.severity == diagnostic_severity::error ? 1 : 2},
                   {"code", d.class_name},
                   {"source", "molvar"},
                   {"message", d.message}};
        actions.push_back({{"title", "Replace with '" + d.fix->edits[0].replacement + "'"},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", {shown}},
                           {"edit", {{"changes", {{uri, edits}}}}}});
    }
    return actions;
}

} // namespace lsp
