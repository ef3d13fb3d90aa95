// How the readers take the children of an element: one pass over its child list, each child
// classified into the field it is, instead of a search of the list for each name.
//
// A reader declares the fields it reads of one element of the table description once (an
// element_fields, made at the first read of a process), then builds an element_frame for each
// such element it reads. The frame answers what xml_find_child, xml_count_children and
// xml_find_next would: the first child of a field, how many there are, the next one after a
// child, with the parser's own name comparison (ASCII case ignored). A name the description
// lacks keeps no place in the description's child list, and the frame searches the element for
// it by name, so that it is still read.
#pragma once

#include "table_children.h"
#include "table_format.h"
#include "util/fastxml.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline constexpr size_t MAX_FIELDS = 16;

class element_fields
{
public:
    // The document's root element, whose one field is its "Table".
    element_fields(table_kind kind, std::initializer_list<const char*> fields);
    // The element named `name` in the element of `parent` (one of its fields).
    element_fields(const element_fields& parent, const char* name, std::initializer_list<const char*> fields);
    // The element at a path of names from "Table" down, for a reader that starts below the top.
    element_fields(table_kind kind, std::initializer_list<const char*> path,
                   std::initializer_list<const char*> fields);

    table_kind kind() const { return kind_; }
    int16_t entry() const { return entry_; }
    const char* name(size_t field) const { return names_[field]; }
    int position(size_t field) const { return positions_[field]; }

private:
    void place(std::initializer_list<const char*> fields);

    table_kind kind_;
    int16_t entry_;                 // -1: the document's root; below -1: not in the description
    const char* names_[MAX_FIELDS]; // by field
    int8_t positions_[MAX_FIELDS];  // by field: in the entry's child list; -1: not there
};

// The fields made so far in this process that the description does not place, as
// "parent/name" (the parent "?" when the element itself is not placed): each of them is searched
// by name wherever it is read. The readers should have none.
std::vector<std::string> element_fields_unplaced();

class element_frame
{
public:
    // Goes over the children of `element` (null: an absent element, which has none).
    element_frame(const element_fields& fields, const child_classifier& children, const xml_element* element);

    // The first child of the field, or null.
    const xml_element* first(size_t field) const
    {
        int at = fields_.position(field);
        if (at < 0)
        {
            return find_by_name(field);
        }
        return (present_ >> at & 1) != 0 ? first_[at] : nullptr;
    }

    // The number of children of the field.
    uint32_t count(size_t field) const
    {
        int at = fields_.position(field);
        if (at < 0)
        {
            return count_by_name(field);
        }
        return (present_ >> at & 1) != 0 ? count_[at] : 0;
    }

    // The text of the field's first child; null when it is absent or has no text.
    const char* text(size_t field) const
    {
        const xml_element* child = first(field);
        return child != nullptr ? child->text : nullptr;
    }

    // The next child after `child` of the same field, or null (also for a null child).
    const xml_element* next(const xml_element* child, size_t field) const;

private:
    const xml_element* find_by_name(size_t field) const;
    uint32_t count_by_name(size_t field) const;

    const element_fields& fields_;
    const child_classifier& children_;
    const xml_element* element_;
    uint32_t present_ = 0;       // positions that hold something; the arrays are not cleared
    bool all_one_field_ = false; // every child is of the one place present_ holds
    const xml_element* first_[MAX_CHILDREN];
    uint32_t count_[MAX_CHILDREN];
};
