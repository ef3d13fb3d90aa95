// The readable tree that the inspector builds from a target file: every record becomes a node
// with its fields in file order, and every array a named list of child nodes. The printers turn
// it into indented text or JSON.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace inspect
{

enum class field_style
{
    number,    // printed as it stands in both forms
    text,      // a text of the file: quoted in both forms, escaped in JSON
    symbol,    // a name or a checksum: bare in the text form, a JSON string
    reference, // an image position or null; JSON adds the path of the record it designates
    names,     // flag names joined by "|" ("" for none): "0" in the text form, a JSON array
};

struct tree_field
{
    std::string key;
    std::string value;
    field_style style;
    uint32_t target = 0; // a reference's image position (the value is "null" for a null one)
};

struct tree_node
{
    std::string type;
    uint64_t file_offset = 0;
    uint32_t position = 0; // image position the references use
    std::string path;      // where the record sits in the tree, by name (record_path.h)
    std::string label;     // its own part of the path ("component \"Chrome\"")
    std::vector<tree_field> fields;
    std::vector<std::pair<std::string, std::vector<tree_node>>> lists;

    void number(const std::string& key, int64_t value);
    void hex(const std::string& key, uint32_t value);
    void real(const std::string& key, float value);
    void name(const std::string& key, const std::string& value);  // an enumerator
    void flags(const std::string& key, const std::string& names); // "A|B", "" when none is set
    void text(const std::string& key, const std::string* value);  // null prints as null
    void reference(const std::string& key, uint32_t position);
    std::vector<tree_node>& list(const std::string& key);
};

// Indented "key: value" text, one field a line. Texts are quoted with '"' and every byte that
// is not printable escaped (base/printable.h); a reference is followed by the path of the
// record it designates in parentheses, and a checksum by the text it is the checksum of, where
// the file holds that text.
std::string print_text(const tree_node& root);

// One JSON object per node; fields in file order, lists as arrays, flags as arrays of names; a
// reference is followed by "<key>_path", the path of the record it designates (null for null).
std::string print_json(const tree_node& root);

// The path of every record by its image position, for naming what a reference designates.
using path_index = std::map<uint32_t, std::string>;
path_index index_paths(const tree_node& root);

// What a reference designates: the record's path, else "position N", or "null".
std::string reference_text(const path_index& paths, const tree_field& reference);

// The texts of a tree by their checksums (both the case-folded and the exact form), for naming
// what a checksum field stands for: a name is stored as a checksum, and often the record or
// another one holds its text too. A checksum that two different texts give names none.
using checksum_names = std::map<uint32_t, std::string>;
checksum_names index_checksum_names(const tree_node& root);

// " (\"text\")" when the field is a checksum (its key ends in "crc") of a text the tree holds,
// else empty; the text escaped as print_text escapes texts.
std::string checksum_note(const checksum_names& names, const tree_field& field);

// A text field's value as both printed forms show it: quoted, '"' and bytes that are not
// printable escaped.
std::string quoted_text(const std::string& value);

} // namespace inspect
