// The classification of each element's children, kept from the checks' walk for the reader's
// frame of the same element: the walk classifies every child of every element it visits, and a
// reader's frame (element_frame.h) would classify the same children again. Entries name the
// element by its address and stand in the order of the elements' names in the document (the walk
// keeps a parent before its children); the readers ask in the same order, so a lookup is mostly
// one compare at a cursor. An element the list does not hold, or holds for another entry of the
// description, is classified as before, so that an answer never depends on what the list holds.
#pragma once

#include "table_children.h"
#include "util/fastxml.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// An element whose children the walk classified: the places its `present` mask holds, in
// ascending order, from `places_start` of the list's places. Small, since a table keeps one for
// each of its lists and records: its memory is new pages for a crunch.
struct kept_element
{
    const xml_element* element;
    uint32_t places_start;
    uint16_t present;
    int8_t entry;       // NOT_TAKEN: classified otherwise than a frame would
    bool all_one_place; // every child is of the one place `present` holds
};

static_assert(MAX_CHILDREN <= 16 && MAX_ENTRIES <= 128,
              "a kept element holds its places in 16 bits, its entry in 8");

inline constexpr int8_t NOT_TAKEN = -3; // no entry of the description, nor the root's -1

class kept_children
{
public:
    // Forgets what it holds; keeps its memory for the next table.
    void clear()
    {
        elements_ = 0;
        places_ = 0;
        cursor_ = 0;
    }

    // Makes room for the elements of a table of `length` bytes, as typical tables hold them, so
    // that they are seldom moved while the walk adds them.
    void reserve_for_text(size_t length);

    // Appends an element, its classification still to come (set_places); its place in the list.
    size_t add_element(const xml_element* element, int16_t entry)
    {
        if (elements_ == element_room_)
        {
            grow_elements();
        }
        element_[elements_] = {element, 0, 0, static_cast<int8_t>(entry), false};
        return elements_++;
    }

    // The classification of the element at `at`: the first child and the count of each place of
    // `present`; `all_one_place` as a frame tells it.
    void set_places(size_t at, uint32_t present, const xml_element* const* first, const uint32_t* count,
                    bool all_one_place)
    {
        if (room_for_places() < MAX_CHILDREN)
        {
            grow_places();
        }
        kept_element& e = element_[at];
        e.present = static_cast<uint16_t>(present);
        e.all_one_place = all_one_place;
        e.places_start = static_cast<uint32_t>(places_);
        const xml_element** firsts = first_.get() + places_;
        uint32_t* counts = count_.get() + places_;
        for (uint32_t bits = present; bits != 0; bits &= bits - 1, ++firsts, ++counts)
        {
            int position = std::countr_zero(bits);
            *firsts = first[position];
            *counts = count[position];
        }
        places_ = static_cast<size_t>(firsts - first_.get());
    }

    void set_not_taken(size_t at) { element_[at].entry = NOT_TAKEN; }

    // Fills a frame's arrays with the kept classification of `element` as entry `entry`, and its
    // mask of places held; false, with nothing filled, when the list does not hold it.
    bool take(const xml_element* element, int16_t entry, const xml_element** first, uint32_t* count,
              uint32_t* present, bool* all_one_place)
    {
        size_t at = cursor_;
        if (at >= elements_ || element_[at].element != element || element_[at].entry != entry)
        {
            if (between_cursor_and_last(element))
            {
                return false; // not kept: the walk kept the ones around it
            }
            at = search(element, entry);
            if (at == elements_)
            {
                return false;
            }
        }
        const kept_element& e = element_[at];
        const xml_element* const* firsts = first_.get() + e.places_start;
        const uint32_t* counts = count_.get() + e.places_start;
        for (uint32_t bits = e.present; bits != 0; bits &= bits - 1, ++firsts, ++counts)
        {
            int position = std::countr_zero(bits);
            first[position] = *firsts;
            count[position] = *counts;
        }
        *present = e.present;
        *all_one_place = e.all_one_place;
        cursor_ = at + 1;
        return true;
    }

private:
    // Whether the element's name stands after the last one taken and before the one at the
    // cursor: then the list does not hold it.
    bool between_cursor_and_last(const xml_element* element) const
    {
        std::less<const char*> before;
        const char* name = element->name;
        return (cursor_ == 0 || before(element_[cursor_ - 1].element->name, name)) &&
               (cursor_ >= elements_ || before(name, element_[cursor_].element->name));
    }
    size_t room_for_places() const { return place_room_ - places_; }
    void grow_elements();
    void grow_places();
    // The place of `element` as `entry`, searched by its name's place in the text; the count
    // of elements when it is not held.
    size_t search(const xml_element* element, int16_t entry) const;

    std::unique_ptr<kept_element[]> element_;
    size_t elements_ = 0, element_room_ = 0;
    std::unique_ptr<const xml_element*[]> first_; // by place
    std::unique_ptr<uint32_t[]> count_;           // by place
    size_t places_ = 0, place_room_ = 0;
    size_t cursor_ = 0; // the readers ask for no element before it, mostly
};

// The one list of the process, filled by the checks of the table just loaded, and taken by the
// readers' frames of that table only (their classifier names it; see table_text.h). Forgotten at
// every load, since a new document may lie at the addresses of the last one.
kept_children& kept_children_list();
