#include "kept_children.h"

#include "util/fastxml.h"

#include <algorithm>
#include <functional>

namespace
{

template <typename T>
void grow(std::unique_ptr<T[]>* array, size_t used, size_t room)
{
    // Not value-initialized: only what is written is touched.
    std::unique_ptr<T[]> bigger(new T[room]);
    std::copy(array->get(), array->get() + used, bigger.get());
    *array = std::move(bigger);
}

} // namespace

kept_children& kept_children_list()
{
    static kept_children current;
    return current;
}

void kept_children::reserve_for_text(size_t length)
{
    // The generated and the example tables hold about one element of two or more children in
    // 100 bytes, with two or three places each.
    if (element_room_ < length / 96)
    {
        element_room_ = length / 96;
        grow(&element_, elements_, element_room_);
    }
    if (place_room_ < length / 40 + MAX_CHILDREN)
    {
        place_room_ = length / 40 + MAX_CHILDREN;
        grow(&first_, places_, place_room_);
        grow(&count_, places_, place_room_);
    }
}

void kept_children::grow_elements()
{
    element_room_ = std::max<size_t>(element_room_ * 2, 512);
    grow(&element_, elements_, element_room_);
}

void kept_children::grow_places()
{
    place_room_ = std::max<size_t>(place_room_ * 2, 1024);
    grow(&first_, places_, place_room_);
    grow(&count_, places_, place_room_);
}

size_t kept_children::search(const xml_element* element, int16_t entry) const
{
    if (element == nullptr)
    {
        return elements_;
    }
    // A name outside the text finds nothing or another element, which the address tells.
    std::less<const char*> before;
    const kept_element* start = element_.get();
    const kept_element* end = start + elements_;
    const char* name = element->name;
    const kept_element* found = std::lower_bound(
        start, end, name, [&](const kept_element& e, const char* n) { return before(e.element->name, n); });
    if (found == end || found->element != element || found->entry != entry)
    {
        return elements_;
    }
    return static_cast<size_t>(found - element_.get());
}
