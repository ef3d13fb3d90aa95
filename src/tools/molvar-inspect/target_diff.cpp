#include "target_diff.h"

#include "base/printable.h"

#include <map>
#include <string_view>

namespace inspect
{
namespace
{

class differ
{
public:
    differ(const tree_node& old_tree, const tree_node& new_tree)
        : old_paths_(index_paths(old_tree)), new_paths_(index_paths(new_tree)),
          old_names_(index_checksum_names(old_tree)), new_names_(index_checksum_names(new_tree))
    {
    }

    void nodes(const tree_node& a, const tree_node& b)
    {
        fields(a, b);
        for (const auto& [key, old_children] : a.lists)
        {
            lists(old_children, list_of(b, key));
        }
        // Lists the first record lacks altogether; one it holds empty was compared above.
        for (const auto& [key, new_children] : b.lists)
        {
            if (!has_list(a, key))
            {
                lists({}, new_children);
            }
        }
    }

    std::string out;

private:
    static const std::vector<tree_node>& list_of(const tree_node& node, const std::string& key)
    {
        // Gives a missing list something to be returned by reference; it is shared and stays
        // empty.
        static const std::vector<tree_node> none;
        for (const auto& [list_key, children] : node.lists)
        {
            if (list_key == key)
            {
                return children;
            }
        }
        return none;
    }

    static bool has_list(const tree_node& node, const std::string& key)
    {
        for (const auto& list : node.lists)
        {
            if (list.first == key)
            {
                return true;
            }
        }
        return false;
    }

    static const tree_field* field_of(const tree_node& node, const std::string& key)
    {
        for (const tree_field& field : node.fields)
        {
            if (field.key == key)
            {
                return &field;
            }
        }
        return nullptr;
    }

    // A value as it is compared: references by the path of what they designate.
    static std::string compared(const tree_field* field, const path_index& paths)
    {
        if (field == nullptr)
        {
            return "(none)";
        }
        switch (field->style)
        {
        case field_style::reference:
            return reference_text(paths, *field);
        case field_style::text:
            return "\"" + field->value + "\"";
        case field_style::names:
            return field->value.empty() ? "0" : field->value;
        default:
            return field->value;
        }
    }

    // A value as it is shown: escaped for the terminal, a checksum followed by its text where
    // that side's file holds it.
    static std::string shown(const tree_field* field, const path_index& paths, const checksum_names& names)
    {
        if (field != nullptr && field->style == field_style::text)
        {
            return quoted_text(field->value);
        }
        return printable_text(compared(field, paths)) +
               (field != nullptr ? checksum_note(names, *field) : "");
    }

    void changed(const std::string& path, const std::string& key, const tree_field* a, const tree_field* b)
    {
        if (compared(a, old_paths_) != compared(b, new_paths_))
        {
            out += printable_text(path) + ": " + key + ": " + shown(a, old_paths_, old_names_) + " -> " +
                   shown(b, new_paths_, new_names_) + "\n";
        }
    }

    // Fields of one record; those of another kind (a component whose kind changed) appear as
    // "(none)" on the side that lacks them.
    void fields(const tree_node& a, const tree_node& b)
    {
        for (const tree_field& field : a.fields)
        {
            changed(a.path, field.key, &field, field_of(b, field.key));
        }
        for (const tree_field& field : b.fields)
        {
            // Fields that both records have were compared in the loop above.
            if (field_of(a, field.key) == nullptr)
            {
                changed(b.path, field.key, nullptr, &field);
            }
        }
    }

    // The checksum of a record's table name, which stays when only its display name changes.
    static std::string identity(const tree_node& node)
    {
        // A record without this field gets an empty identity, which lists does not accept for
        // pairing.
        const tree_field* crc = field_of(node, "name_crc");
        return crc != nullptr ? crc->value : std::string();
    }

    // Pairs the elements of one list: by their own part of the path (the parents are paired
    // already), then a record whose label changed (a renamed display name) by the checksum of
    // its table name when exactly one record on each side has it. Each side is indexed once, so
    // a list of n records pairs in n log n whatever its names.
    void lists(const std::vector<tree_node>& a, const std::vector<tree_node>& b)
    {
        // Records of one label (two variants of one name) pair in their order: the first of a
        // label with the first, the second with the second.
        std::multimap<std::string_view, size_t> by_label;
        for (size_t j = 0; j < b.size(); ++j)
        {
            by_label.emplace(b[j].label, j);
        }
        std::vector<const tree_node*> partner(a.size(), nullptr);
        std::vector<bool> taken(b.size(), false);
        for (size_t i = 0; i < a.size(); ++i)
        {
            auto it = by_label.lower_bound(a[i].label); // the earliest of its label
            if (it != by_label.end() && it->first == a[i].label)
            {
                partner[i] = &b[it->second];
                taken[it->second] = true;
                by_label.erase(it);
            }
        }
        pair_by_identity(a, b, partner, taken);
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (partner[i] == nullptr)
            {
                out += printable_text(a[i].path) + ": removed\n";
            }
            else
            {
                nodes(a[i], *partner[i]);
            }
        }
        for (size_t j = 0; j < b.size(); ++j)
        {
            if (!taken[j])
            {
                out += printable_text(b[j].path) + ": added\n";
            }
        }
    }

    // Where each checksum of a list occurs: the index of its one record, or MANY.
    static constexpr size_t MANY = static_cast<size_t>(-1);
    static std::map<std::string, size_t> identities(const std::vector<tree_node>& list)
    {
        std::map<std::string, size_t> where;
        for (size_t i = 0; i < list.size(); ++i)
        {
            std::string id = identity(list[i]);
            if (!id.empty())
            {
                auto [it, added] = where.emplace(std::move(id), i);
                if (!added)
                {
                    it->second = MANY;
                }
            }
        }
        return where;
    }

    static void pair_by_identity(const std::vector<tree_node>& a, const std::vector<tree_node>& b,
                                 std::vector<const tree_node*>& partner, std::vector<bool>& taken)
    {
        const std::map<std::string, size_t> in_a = identities(a);
        const std::map<std::string, size_t> in_b = identities(b);
        for (const auto& [id, i] : in_a)
        {
            auto other = in_b.find(id);
            if (i != MANY && partner[i] == nullptr && other != in_b.end() && other->second != MANY &&
                !taken[other->second])
            {
                partner[i] = &b[other->second];
                taken[other->second] = true;
            }
        }
    }

    path_index old_paths_;
    path_index new_paths_;
    checksum_names old_names_;
    checksum_names new_names_;
};

} // namespace

std::string diff_trees(const tree_node& old_tree, const tree_node& new_tree)
{
    differ d(old_tree, new_tree);
    d.nodes(old_tree, new_tree);
    return d.out;
}

} // namespace inspect
