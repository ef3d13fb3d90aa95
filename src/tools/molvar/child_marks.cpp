#include "child_marks.h"

#include <algorithm>
#include <cstdlib>

child_marks& child_marks_of_load()
{
    static child_marks current;
    return current;
}

void child_marks::begin(const xml_element* root, size_t length)
{
    std::fill(marks_.get(), marks_.get() + used_, uint16_t{0});
    used_ = 0;
    root_ = root;
    // Every element takes at least "<a/>" of the text; a node past that room stays unmarked.
    size_t room = root != nullptr ? length / 4 + 2 : 0;
    if (room > room_)
    {
        // Zeroed by calloc, which takes new pages as they come (zero already) instead of
        // writing them: only the marked nodes' pages are touched.
        marks_.reset(static_cast<uint16_t*>(std::calloc(room, sizeof(uint16_t))));
        room_ = marks_ != nullptr ? room : 0;
    }
}
