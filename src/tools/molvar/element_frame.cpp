/*
 * Resolves the field names a reader declares to positions in one description element's child list,
 * then answers for a parsed element by those positions. Each element_fields constructor settles
 * the entry before place looks the names up under it. The element_frame constructor has the
 * children classified once, and next walks on from a given child; a field without a position goes
 * to the fastxml searches by name instead. Such fields are gathered in one process-wide list,
 * which a mutex guards.
 */
#include "element_frame.h"

#include "base/y_assert.h"
#include "util/fastxml.h"

#include <mutex>

namespace
{

std::mutex Unplaced_lock;
std::vector<std::string> Unplaced_fields;

void note_unplaced(table_kind kind, int16_t entry, const char* name)
{
    std::lock_guard<std::mutex> hold(Unplaced_lock);
    // The root has no name, so its field "Table" is noted as "/Table"; under an element that is
    // itself unplaced it becomes "?/Table".
    const char* parent = entry >= 0    ? table_elements(kind)[static_cast<size_t>(entry)].name
                         : entry == -1 ? ""
                                       : "?";
    Unplaced_fields.push_back(std::string(parent) + "/" + name);
}

} // namespace

std::vector<std::string> element_fields_unplaced()
{
    std::lock_guard<std::mutex> hold(Unplaced_lock);
    return Unplaced_fields;
}

element_fields::element_fields(table_kind kind, std::initializer_list<const char*> fields)
    : kind_(kind), entry_(-1)
{
    place(fields);
}

// A parent that is not placed is not looked up at all: its -2 passes down, so everything declared
// below it is unplaced too.
element_fields::element_fields(const element_fields& parent, const char* name,
                               std::initializer_list<const char*> fields)
    : kind_(parent.kind_),
      entry_(parent.entry_ >= -1 ? child_entry_named(parent.kind_, parent.entry_, name) : -2)
{
    if (entry_ == -1)
    {
        entry_ = -2; // -1 is the root's
    }
    place(fields);
}

element_fields::element_fields(table_kind kind, std::initializer_list<const char*> path,
                               std::initializer_list<const char*> fields)
    : kind_(kind), entry_(entry_at(kind, path))
{
    if (entry_ == -1)
    {
        entry_ = -2; // -1 is the root's
    }
    place(fields);
}

void element_fields::place(std::initializer_list<const char*> fields)
{
    Y_ASSERT(fields.size() <= MAX_FIELDS);
    const child_lists& lists = children_of(kind_);
    size_t field = 0;
    for (const char* name : fields)
    {
        names_[field] = name;
        positions_[field] = -1;
        int16_t child = entry_ >= -1 ? child_entry_named(kind_, entry_, name) : -1;
        if (child >= 0)
        {
            // The lists start with the root's, hence the shift by one: entry -1 reads of[0], entry
            // 4 reads of[5].
            const child_list& siblings = lists.of[static_cast<size_t>(entry_ + 1)];
            for (size_t at = 0; at < siblings.size(); ++at)
            {
                positions_[field] = siblings[at] == child ? static_cast<int8_t>(at) : positions_[field];
            }
        }
        if (positions_[field] < 0)
        {
            note_unplaced(kind_, entry_, name);
        }
        ++field;
    }
}

element_frame::element_frame(const element_fields& fields, const child_classifier& children,
                             const xml_element* element)
    : fields_(fields), children_(children), element_(element)
{
    // present_ stays 0 here, so first and count give null and 0 for placed fields. Under an entry
    // below -1 no field has a position, and they all search element_ by name.
    if (element == nullptr || fields.entry() < -1)
    {
        return;
    }
    present_ =
        children.classify_children(fields.entry(), element->first_child, first_, count_, &all_one_field_);
}

const xml_element* element_frame::next(const xml_element* child, size_t field) const
{
    if (element_ == nullptr || child == nullptr)
    {
        return nullptr;
    }
    int at = fields_.position(field);
    if (at < 0)
    {
        return xml_find_next(element_, child, fields_.name(field));
    }
    // For position 3 the mask must be exactly 8. Another field's position fails this test and
    // takes the loop below.
    if (all_one_field_ && present_ == uint32_t{1} << at)
    {
        return child->next; // every sibling is of this field
    }
    // Starts at the wanted position and lives across the loop, so each call gets what the one
    // before left in it.
    size_t hint = static_cast<size_t>(at);
    for (const xml_element* sibling = child->next; sibling != nullptr; sibling = sibling->next)
    {
        if (children_.exact_position(fields_.entry(), sibling->name, &hint) == at)
        {
            return sibling;
        }
    }
    return nullptr;
}

const xml_element* element_frame::find_by_name(size_t field) const
{
    return xml_find_child(element_, fields_.name(field));
}

uint32_t element_frame::count_by_name(size_t field) const
{
    return xml_count_children(element_, fields_.name(field));
}
