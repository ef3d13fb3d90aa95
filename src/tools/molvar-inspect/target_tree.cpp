#include "target_tree.h"

#include <cmath>
#include <cstdio>

namespace inspect
{
namespace
{

constexpr uint32_t NULL_POSITION = 0xFFFFFFFF;

std::string format(const char* pattern, auto... args)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}

std::string json_escape(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Texts are 8-bit bytes of no declared encoding; bytes outside ASCII are shown as
            // the Latin-1 code points they would be, so the JSON stays valid UTF-8.
            if (c < 0x20 || c >= 0x7F)
            {
                out += format("\\u%04x", static_cast<unsigned>(c));
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

void text_node(const tree_node& node, int depth, std::string& out)
{
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += indent + node.type +
           format(" @%llu (position %u)\n", static_cast<unsigned long long>(node.file_offset), node.position);
    for (const tree_field& field : node.fields)
    {
        out += indent + "  " + field.key + ": ";
        out += field.style == field_style::text ? "\"" + field.value + "\"" : field.value;
        out += "\n";
    }
    for (const auto& [key, children] : node.lists)
    {
        out += indent + "  " + key + format(" [%zu]\n", children.size());
        for (const tree_node& child : children)
        {
            text_node(child, depth + 2, out);
        }
    }
}

void json_node(const tree_node& node, int depth, std::string& out)
{
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out += "{\n";
    out += indent + "  \"type\": \"" + node.type + "\",\n";
    out += indent + format("  \"file_offset\": %llu,\n", static_cast<unsigned long long>(node.file_offset));
    out += indent + format("  \"position\": %u", node.position);
    for (const tree_field& field : node.fields)
    {
        out += ",\n" + indent + "  \"" + field.key + "\": ";
        out += field.style == field_style::number ? field.value : "\"" + json_escape(field.value) + "\"";
    }
    for (const auto& [key, children] : node.lists)
    {
        out += ",\n" + indent + "  \"" + key + "\": [";
        for (size_t i = 0; i < children.size(); ++i)
        {
            out += i == 0 ? "\n" + indent + "    " : ",\n" + indent + "    ";
            json_node(children[i], depth + 2, out);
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
    fields.push_back({key, target == NULL_POSITION ? "null" : std::to_string(target), field_style::number});
}

std::vector<tree_node>& tree_node::list(const std::string& key)
{
    lists.emplace_back(key, std::vector<tree_node>{});
    return lists.back().second;
}

std::string print_text(const tree_node& root)
{
    std::string out;
    text_node(root, 0, out);
    return out;
}

std::string print_json(const tree_node& root)
{
    std::string out;
    json_node(root, 0, out);
    out += "\n";
    return out;
}

} // namespace inspect
