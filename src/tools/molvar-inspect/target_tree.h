// The readable tree that the inspector builds from a target file: every record becomes a node
// with its fields in file order, and every array a named list of child nodes. The printers turn
// it into indented text or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace inspect
{

enum class field_style
{
    number, // printed as it stands in both forms
    text,   // a text of the file: quoted in both forms, escaped in JSON
    symbol, // a name or a checksum: bare in the text form, a JSON string
};

struct tree_field
{
    std::string key;
    std::string value;
    field_style style;
};

struct tree_node
{
    std::string type;
    uint64_t file_offset = 0;
    uint32_t position = 0; // image position the references use
    std::vector<tree_field> fields;
    std::vector<std::pair<std::string, std::vector<tree_node>>> lists;

    void number(const std::string& key, int64_t value);
    void hex(const std::string& key, uint32_t value);
    void real(const std::string& key, float value);
    void name(const std::string& key, const std::string& value); // an enumerator or flag names
    void text(const std::string& key, const std::string* value); // null prints as null
    void reference(const std::string& key, uint32_t position);
    std::vector<tree_node>& list(const std::string& key);
};

// Indented "key: value" text, one field a line.
std::string print_text(const tree_node& root);

// One JSON object per node; fields in file order, lists as arrays.
std::string print_json(const tree_node& root);

} // namespace inspect
