// The place the checks' walk found for each element of a loaded table, for the reader's frames:
// the walk classifies every child of every element it visits, and a frame (element_frame.h)
// would compare the same names again. A mark is two bytes a node, by the node's distance from
// the document's root in nodes (the parser takes a document's nodes in one run), and tells the
// entry of the parent the child was classified in and its place in that entry's child list, or
// that it is none of them. A node the marks do not cover, or cover for another parent entry, is
// classified by its name as before, so that an answer never depends on the marks.
#pragma once

#include "util/fastxml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class child_marks
{
public:
    static constexpr int UNMARKED = -2; // compare the name
    static constexpr int NONE = -1;     // no child of the parent's entry

    // Forgets the last document's marks and covers the nodes of one whose root is `root`, from a
    // text of `length` bytes; null: covers nothing.
    void begin(const xml_element* root, size_t length);

    // The walk: `child`, a child of an element of entry `parent`, is at `place` of that entry's
    // child list (NONE: none).
    void mark(const xml_element* child, int16_t parent, int place)
    {
        size_t at = index_of(child);
        if (at < room_)
        {
            marks_[at] = static_cast<uint16_t>((parent + 2) << 5 | (place + 1));
            used_ = at >= used_ ? at + 1 : used_;
        }
    }

    bool empty() const { return used_ == 0; }

    // The frame: the place of `child` in an element of entry `parent` as marked, NONE, or UNMARKED.
    int place_of(const xml_element* child, int16_t parent) const
    {
        size_t at = index_of(child);
        if (at >= used_)
        {
            return UNMARKED;
        }
        uint32_t mark = marks_[at];
        if ((mark >> 5) != static_cast<uint32_t>(parent + 2))
        {
            return UNMARKED; // not marked, or in another entry's element
        }
        return static_cast<int>(mark & 31) - 1;
    }

private:
    size_t index_of(const xml_element* node) const
    {
        // Unsigned: a node before the root is far out of range.
        return (reinterpret_cast<uintptr_t>(node) - reinterpret_cast<uintptr_t>(root_)) / sizeof(xml_element);
    }

    const xml_element* root_ = nullptr;
    struct free_marks
    {
        void operator()(uint16_t* marks) const { std::free(marks); }
    };
    std::unique_ptr<uint16_t[], free_marks> marks_; // zero: unmarked
    size_t room_ = 0;
    size_t used_ = 0; // marks past it are zero
};

// The marks of the table just loaded, taken by the readers' frames of that table only (their
// classifier names them; see table_text.h). Begun at every load, and empty when the checks are off.
child_marks& child_marks_of_load();
