/*
 * Holds a vehicle target's record tree as nodes with typed fields and keyed child lists, and turns
 * it into indented text or JSON. The tree_node methods format each value once, when it is added,
 * and tag it with a style; the printers later choose quoting and notes by that style alone. Before
 * printing, the whole tree is indexed by position, and for the text form by checksum too, so a
 * reference can name a record that comes later in the output. The comparison of two targets uses
 * the same indexes and reference texts.
 */
#include "target_tree.h"

#include "base/crc.h"
#include "base/json_text.h"
#include "base/printable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace inspect
{
namespace
{

constexpr uint32_t NULL_POSITION = 0xFFFFFFFF;

// Cuts the result at 63 characters without notice, so patterns here take numbers only. The
// longest, the record heading in text_node, needs at most 45.
std::string format(const char* pattern, auto... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}

std::string json_escape(const std::string& text)
{
    // Texts are 8-bit bytes of no declared encoding; bytes outside ASCII are shown as the
    // Latin-1 code points they would be, so the JSON stays valid UTF-8.
    return json_text(text, json_high_bytes::latin1);
}

std::string text_value(const tree_field& field)
{
    switch (field.style)
    {
    case field_style::text:
        return quoted_text(field.value);
    case field_style::names:
        return field.value.empty() ? "0" : field.value;
    default:
        return field.value;
    }
}

// What the text form adds behind a value: the designated record's path, or the checksum's text.
std::string text_note(const tree_field& field, const path_index& paths, const checksum_names& names)
{
    if (field.style == field_style::reference)
    {
        auto it = field.value == "null" ? paths.end() : paths.find(field.target);
        return it == paths.end() ? std::string() : " (" + printable_text(it->second) + ")";
    }
    return checksum_note(names, field);
}

void collect_texts(const tree_node& node, std::map<uint32_t, std::set<std::string>>& texts)
{
    for (const tree_field& field : node.fields)
    {
        if (field.style == field_style::text && !field.value.empty())
        {
            // Enters each text under both checksums, so a field holding either one finds it. The
            // set counts a text repeated in many records as one candidate, while two different
            // texts on one checksum remain two and make it ambiguous.
            texts[crc_str_lower(field.value.c_str(), 0)].insert(field.value);
            texts[crc_str_n(field.value.c_str(), 0, CRC_NO_LIMIT)].insert(field.value);
        }
    }
    for (const auto& [key, children] : node.lists)
    {
        for (const tree_node& child : children)
        {
            collect_texts(child, texts);
        }
    }
}

// ["A", "B"] from "A|B"; [] from "".
std::string json_names(const std::string& names)
{
    std::string out = "[";
    size_t start = 0;
    while (start < names.size())
    {
        size_t end = names.find('|', start);
        // The last name has no separator behind it and runs to the end. For "A|B" the pieces are 0
        // to 1 and 2 to 3; start then becomes 4 and the loop ends.
        end = end == std::string::npos ? names.size() : end;
        out += (start == 0 ? "\"" : ", \"") + json_escape(names.substr(start, end - start)) + "\"";
        start = end + 1;
    }
    return out + "]";
}

void collect_paths(const tree_node& node, path_index& paths)
{
    // A node without a path gets no entry, so references to it fall back to its bare position; its
    // children are still visited.
    if (!node.path.empty())
    {
        paths.emplace(node.position, node.path);
    }
    for (const auto& [key, children] : node.lists)
    {
        for (const tree_node& child : children)
        {
            collect_paths(child, paths);
        }
    }
}

struct text_context
{
    path_index paths;
    checksum_names names;
};

void text_node(const tree_node& node, int depth, const text_context& context, std::string& out)
{
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += indent + node.type +
           format(" @%llu (position %u)\n", static_cast<unsigned long long>(node.file_offset), node.position);
    for (const tree_field& field : node.fields)
    {
        out += indent + "  " + field.key + ": ";
        out += text_value(field) + text_note(field, context.paths, context.names) + "\n";
    }
    for (const auto& [key, children] : node.lists)
    {
        out += indent + "  " + key + format(" [%zu]\n", children.size());
        for (const tree_node& child : children)
        {
            // Children go two levels deeper because the list heading takes the level between: a
            // record at column 0 has its headings at column 2 and its children at column 4.
            text_node(child, depth + 2, context, out);
        }
    }
}

// Numbers and references go out unquoted, so their stored text must already be valid JSON: digits
// or null. The methods that add fields keep to this.
std::string json_value(const tree_field& field)
{
    switch (field.style)
    {
    case field_style::number:
    case field_style::reference:
        return field.value;
    case field_style::names:
        return json_names(field.value);
    default:
        return "\"" + json_escape(field.value) + "\"";
    }
}

// The caller has already placed the cursor for the opening brace. Every member after the position
// writes its comma in front of itself, so no trailing comma can arise whichever members are
// absent.
void json_node(const tree_node& node, int depth, const path_index& paths, std::string& out)
{
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += "{\n";
    out += indent + "  \"type\": \"" + node.type + "\",\n";
    out += indent + format("  \"file_offset\": %llu,\n", static_cast<unsigned long long>(node.file_offset));
    out += indent + format("  \"position\": %u", node.position);
    if (!node.path.empty())
    {
        out += ",\n" + indent + "  \"path\": \"" + json_escape(node.path) + "\"";
    }
    for (const tree_field& field : node.fields)
    {
        out += ",\n" + indent + "  \"" + field.key + "\": ";
        out += json_value(field);
        if (field.style == field_style::reference)
        {
            std::string designated = reference_text(paths, field);
            out += ",\n" + indent + "  \"" + field.key + "_path\": ";
            // A null reference gives a bare null here as well, not the string "null".
            out += field.value == "null" ? designated : "\"" + json_escape(designated) + "\"";
        }
    }
    for (const auto& [key, children] : node.lists)
    {
        out += ",\n" + indent + "  \"" + key + "\": [";
        for (size_t i = 0; i < children.size(); ++i)
        {
            out += i == 0 ? "\n" + indent + "    " : ",\n" + indent + "    ";
            json_node(children[i], depth + 2, paths, out);
        }
        out += children.empty() ? "]" : "\n" + indent + "  ]";
    }
    out += "\n" + indent + "}";
}

} // namespace

void tree_node::number(const std::string& key, int64_t value)
{
    fields.push_back({key, std::to_string(value), field_style::number});
}

void tree_node::hex(const std::string& key, uint32_t value)
{
    // JSON has no hex numbers: checksums are strings there, numbers in the text form.
    fields.push_back({key, format("0x%08X", value), field_style::symbol});
}

// NaN and infinity have no JSON number form, so they become symbols and are printed in quotes.
// Nine significant digits tell any two different finite floats apart, which the comparison needs
// because it works on this text: 0.1f becomes 0.100000001.
void tree_node::real(const std::string& key, float value)
{
    if (!std::isfinite(value))
    {
        fields.push_back({key, format("%g", static_cast<double>(value)), field_style::symbol});
        return;
    }
    fields.push_back({key, format("%.9g", static_cast<double>(value)), field_style::number});
}

void tree_node::name(const std::string& key, const std::string& value)
{
    fields.push_back({key, value, field_style::symbol});
}

// Names arrive joined by '|'. An empty string means no flag is set and shows as 0 in text and []
// in JSON.
void tree_node::flags(const std::string& key, const std::string& names)
{
    fields.push_back({key, names, field_style::names});
}

// An absent text takes the number style so that it prints as a bare null, distinct from an empty
// text and from one that reads "null", which are both quoted.
void tree_node::text(const std::string& key, const std::string* value)
{
    if (value == nullptr)
    {
        fields.push_back({key, "null", field_style::number});
    }
    else
    {
        fields.push_back({key, *value, field_style::text});
    }
}

void tree_node::reference(const std::string& key, uint32_t target)
{
    fields.push_back(
        {key, target == NULL_POSITION ? "null" : std::to_string(target), field_style::reference, target});
}

// Always appends, even when the key exists already. Finish filling the returned list before
// calling this again on the same node, since growth may move the lists and leave the reference
// dangling.
std::vector<tree_node>& tree_node::list(const std::string& key)
{
    lists.emplace_back(key, std::vector<tree_node>{});
    return lists.back().second;
}

std::string print_text(const tree_node& root)
{
    std::string out;
    text_node(root, 0, text_context{index_paths(root), index_checksum_names(root)}, out);
    return out;
}

std::string print_json(const tree_node& root)
{
    std::string out;
    json_node(root, 0, index_paths(root), out);
    out += "\n";
    return out;
}

path_index index_paths(const tree_node& root)
{
    // The file node shares position 0 with the root record; only records below it are named.
    path_index paths;
    for (const auto& [key, children] : root.lists)
    {
        for (const tree_node& child : children)
        {
            collect_paths(child, paths);
        }
    }
    return paths;
}

// Gives "null", the record's path, or "position 120" when nothing named sits at 120.
std::string reference_text(const path_index& paths, const tree_field& reference)
{
    if (reference.value == "null")
    {
        return reference.value;
    }
    auto it = paths.find(reference.target);
    return it == paths.end() ? "position " + reference.value : it->second;
}

checksum_names index_checksum_names(const tree_node& root)
{
    std::map<uint32_t, std::set<std::string>> texts;
    collect_texts(root, texts);
    checksum_names names;
    for (const auto& [crc, candidates] : texts)
    {
        // A checksum shared by different texts is left out, since a note could then show the wrong
        // one.
        if (candidates.size() == 1)
        {
            names.emplace(crc, *candidates.begin());
        }
    }
    return names;
}

std::string checksum_note(const checksum_names& names, const tree_field& field)
{
    const std::string& key = field.key;
    // The length test must come first: for a shorter key the subtraction would wrap and compare
    // would throw. The 0x test keeps out symbols that are not hex, such as those from name().
    if (field.style != field_style::symbol || key.size() < 3 || key.compare(key.size() - 3, 3, "crc") != 0 ||
        field.value.rfind("0x", 0) != 0)
    {
        return std::string();
    }
    auto it = names.find(static_cast<uint32_t>(std::strtoul(field.value.c_str() + 2, nullptr, 16)));
    return it == names.end() ? std::string() : " (" + quoted_text(it->second) + ")";
}

std::string quoted_text(const std::string& value)
{
    return "\"" + printable_text(value, true) + "\"";
}

} // namespace inspect
