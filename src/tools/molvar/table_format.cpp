// The entries of both tables are constant data (table_entries.h); this answers questions about
// them.
#include "table_format.h"

#include "base/str.h"
#include "table_entries.h"

std::span<const table_element> table_elements(table_kind kind)
{
    return table_entries::entries_of(kind);
}

// Works on the address, not the content: a copy of an entry gives -1, as does a pointer into the
// other table. Inside the array the result is the distance from its start, the same numbering that
// parent_index uses.
int16_t table_element_index(table_kind kind, const table_element* element)
{
    std::span<const table_element> all = table_elements(kind);
    if (element < all.data() || element >= all.data() + all.size())
    {
        return -1;
    }
    return static_cast<int16_t>(element - all.data());
}

const table_element* find_table_element(table_kind kind, const char* parent, const char* name)
{
    for (const table_element& e : table_elements(kind))
    {
        // A null parent matches only entries that have no parent name, and a named parent never
        // matches those. The null tests come first because str_equal_nocase may run only when both
        // names are there.
        bool same_parent = parent == nullptr ? e.parent == nullptr
                                             : e.parent != nullptr && str_equal_nocase(e.parent, parent);
        if (same_parent && str_equal_nocase(e.name, name))
        {
            return &e;
        }
    }
    return nullptr;
}

const table_element* find_child_element(table_kind kind, const table_element* parent, const char* name)
{
    // With a null parent the index is -1, so the search below starts at 0 and matches the entries
    // whose parent_index is -1. For a parent at index 4 it starts at 5, which relies on parents
    // standing before their children.
    int16_t parent_index = parent == nullptr ? -1 : table_element_index(kind, parent);
    std::span<const table_element> all = table_elements(kind);
    // Children follow their parent in the array.
    for (size_t i = static_cast<size_t>(parent_index + 1); i < all.size(); ++i)
    {
        if (all[i].parent_index == parent_index && str_equal_nocase(all[i].name, name))
        {
            return &all[i];
        }
    }
    return nullptr;
}

const char* table_kind_name(table_kind kind)
{
    return kind == table_kind::customization ? "customization" : "variants";
}

const char* element_kind_text(element_kind kind)
{
    switch (kind)
    {
    case element_kind::container:
        return "elements";
    case element_kind::text:
        return "text";
    case element_kind::name:
        return "name";
    case element_kind::yes_no:
        return "yes/no";
    case element_kind::int_number:
        return "integer";
    case element_kind::uint_number:
        return "unsigned integer";
    case element_kind::float_number:
        return "number";
    case element_kind::list:
        return "list";
    case element_kind::choice:
        return "one of";
    case element_kind::reference_slot:
        return "slot name";
    case element_kind::reference_component:
        return "component name";
    case element_kind::reference_color_slot:
        return "color name";
    case element_kind::reference_color:
        return "borrowed color name";
    case element_kind::reference_palette:
        return "palette name";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new kind has no text here.
    return "?";
}
