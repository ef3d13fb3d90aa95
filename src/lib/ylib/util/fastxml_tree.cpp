// The element tree: the node pool, appending children through the add-child cache, and the
// read-only queries the readers walk a document with.
#include "util/fastxml.h"
#include "util/fastxml_internal.h"

#include "base/str.h"
#include "memory/y_allocator.h"

#include <cstdlib>

char Xml_error_text[XML_ERROR_TEXT_SIZE];
y_allocator* Xml_node_pool = nullptr;
// Only the first Xml_child_cache_count entries are live; anything behind them is stale, so setting
// the count to 0 is enough to empty the cache.
xml_child_cache_entry Xml_child_cache[XML_CHILD_CACHE_SIZE];
int Xml_child_cache_count = 0;

namespace
{

// Every byte folded: "A"-"Z" onto "a"-"z", the rest as they are. A look-up instead of two
// compares and a branch per byte.
struct fold_table
{
    unsigned char of[256];

    constexpr fold_table() : of{}
    {
        for (int c = 0; c < 256; ++c)
        {
            of[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
};

constexpr fold_table Fold;

inline unsigned char fold(unsigned char c)
{
    return Fold.of[c];
}

// The readers ask for one name among siblings of many names, so most siblings differ from it in
// their first byte: that byte is compared before the whole name is.
const xml_element* first_named(const xml_element* element, const char* name)
{
    unsigned char first = fold(static_cast<unsigned char>(name[0]));
    for (; element != nullptr; element = element->next)
    {
        if (fold(static_cast<unsigned char>(element->name[0])) == first &&
            xml_names_match(element->name, name))
        {
            return element;
        }
    }
    return nullptr;
}

} // namespace

bool xml_names_match(const char* a, const char* b)
{
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    // Testing only `x` for the terminator is enough: inside the loop both bytes fold alike, and
    // nothing but 0 folds to 0. When one name is a prefix of the other, the terminator differs
    // from a letter and the loop ends there, so neither name is read past its end.
    while (fold(*x) == fold(*y))
    {
        if (*x == 0)
        {
            return true;
        }
        ++x;
        ++y;
    }
    return false;
}

// --- building -----------------------------------------------------------------------------------

void xml_set_node_pool(y_allocator* pool)
{
    Xml_node_pool = pool;
    // Entries are matched by address alone. An element in the new pool could lie where a cached
    // parent once was, and its first child would then be linked behind an unrelated element.
    xml_empty_child_cache();
}

xml_element* xml_new_node(char* name, char* text, xml_element* parent, y_allocator* pool)
{
    y_allocator* from = pool != nullptr ? pool : Xml_node_pool;
    void* memory = from != nullptr
                       ? from->private_alloc(sizeof(xml_element), alignof(xml_element), nullptr, 0)
                       : nullptr;
    if (memory == nullptr)
    {
        str_format(Xml_error_text, sizeof(Xml_error_text),
                   "Mempool \"%s\" not large enough - unable to allocate!",
                   from != nullptr ? from->get_name() : "(null)");
        return nullptr;
    }
    auto* element = static_cast<xml_element*>(memory);
    *element = xml_element{name, nullptr, nullptr, text};
    // A null parent makes this a no-op whose false answer is ignored, leaving the element
    // unlinked, as a root is.
    xml_add_child(parent, element);
    return element;
}

bool xml_add_child(xml_element* parent, xml_element* child)
{
    if (parent == nullptr || child == nullptr)
    {
        return false;
    }
    // The cache records `child` itself as the last one, so its `next` must be null: a chain
    // hanging from it would be cut off by the following append.
    xml_append_child(parent, child);
    return true;
}

// --- queries ------------------------------------------------------------------------------------

const xml_element* xml_find_child(const xml_element* element, const char* name)
{
    return element != nullptr ? first_named(element->first_child, name) : nullptr;
}

const xml_element* xml_find_next(const xml_element* parent, const xml_element* child, const char* name)
{
    if (parent == nullptr || child == nullptr)
    {
        return nullptr;
    }
    return first_named(child->next, name);
}

uint32_t xml_count_children(const xml_element* element, const char* name)
{
    uint32_t count = 0;
    for (const xml_element* child = xml_find_child(element, name); child != nullptr;
         child = first_named(child->next, name))
    {
        ++count;
    }
    return count;
}

const char* xml_get_text(const xml_element* element, const char* default_text)
{
    return (element != nullptr && element->text != nullptr) ? element->text : default_text;
}

bool xml_get_bool(const xml_element* element, bool default_value)
{
    const char* text = xml_get_text(element, nullptr);
    if (text == nullptr)
    {
        return default_value;
    }
    // The whole text must match, so "10" and "1 " are false.
    return xml_names_match(text, "yes") || xml_names_match(text, "true") || xml_names_match(text, "1");
}

float xml_get_float(const xml_element* element, float default_value)
{
    const char* text = xml_get_text(element, nullptr);
    return text != nullptr ? static_cast<float>(std::strtod(text, nullptr)) : default_value;
}

int32_t xml_get_int(const xml_element* element, int32_t default_value)
{
    const char* text = xml_get_text(element, nullptr);
    if (text == nullptr)
    {
        return default_value;
    }
    // The readers' numbers were 32-bit longs; a wider long saturates at the same limits.
    long value = std::strtol(text, nullptr, 0);
    if (value > INT32_MAX)
    {
        return INT32_MAX;
    }
    if (value < INT32_MIN)
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

uint32_t xml_get_uint(const xml_element* element, uint32_t default_value)
{
    const char* text = xml_get_text(element, nullptr);
    if (text == nullptr)
    {
        return default_value;
    }
    // What "%u" reads: blanks, a sign, decimal digits, the value taken modulo 2^32 (a negative
    // one or one beyond 32 bits wraps). Read here with strtoull rather than sscanf, whose "%u"
    // saturates instead in some C runtimes (the Windows one), which would change the numbers a
    // table gives from one system to another.
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text)
    {
        return default_value;
    }
    return static_cast<uint32_t>(value);
}
