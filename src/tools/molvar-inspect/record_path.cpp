/*
 * Works from the root down: a parent's finished path is the prefix of its children's, so each node
 * is named before its own lists are. Naming a list takes two passes, one to count the name texts
 * and one to build the labels, since a name can serve only when no sibling has it too.
 */
#include "record_path.h"

#include <map>

namespace inspect
{
namespace
{

// The field whose text names an element, in the order they are looked for.
const char* const NAME_FIELDS[] = {"name", "display_name", "text"};

// A key that is found with another style ends the search; the later keys are not tried. A variant
// has both name and display_name, and name wins.
const tree_field* name_field(const tree_node& node)
{
    for (const char* key : NAME_FIELDS)
    {
        for (const tree_field& field : node.fields)
        {
            if (field.key == key)
            {
                return field.style == field_style::text ? &field : nullptr;
            }
        }
    }
    return nullptr;
}

// "slots" holds slots, "choices" choices; "required" and "borrowed" stay as they are.
std::string singular(const std::string& list)
{
    return !list.empty() && list.back() == 's' ? list.substr(0, list.size() - 1) : list;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    }
    return out + "\"";
}

void name_list(const std::string& parent, const std::string& key, std::vector<tree_node>& children);

void name_children(tree_node& node)
{
    for (auto& [key, children] : node.lists)
    {
        name_list(node.path, key, children);
    }
}

void name_list(const std::string& parent, const std::string& key, std::vector<tree_node>& children)
{
    std::map<std::string, int> uses;
    for (const tree_node& child : children)
    {
        if (const tree_field* name = name_field(child))
        {
            ++uses[name->value];
        }
    }
    // Records right under the vehicle start their path afresh, since a target has one vehicle.
    const std::string prefix = parent == "vehicle" ? "" : parent + " / ";
    for (size_t i = 0; i < children.size(); ++i)
    {
        const tree_field* name = name_field(children[i]);
        // Two colors "Red" at index 0 and 3 become color #0 and color #3.
        std::string label =
            name != nullptr && uses[name->value] == 1 ? quoted(name->value) : "#" + std::to_string(i);
        children[i].label = singular(key) + " " + label;
        children[i].path = prefix + children[i].label;
        name_children(children[i]);
    }
}

} // namespace

void assign_record_paths(tree_node& file)
{
    file.path = file.label = "file";
    for (auto& [key, children] : file.lists)
    {
        for (tree_node& root : children)
        {
            root.path = root.label = "vehicle";
            name_children(root);
        }
    }
}

} // namespace inspect
