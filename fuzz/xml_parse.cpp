// Parses arbitrary bytes. Besides not crashing and staying inside the text and the pool (the
// sanitizers watch that), a successful parse must leave every name and text terminated inside
// the document or the node pool, and every message must fit its buffer.
#include "base/y_error.h"
#include "memory/mempool.h"
#include "util/fastxml.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

struct region
{
    const char* begin;
    const char* end; // one past the last byte that may hold a terminator
};

bool terminated_inside(const char* text, const region& r)
{
    if (text < r.begin || text >= r.end)
    {
        return false;
    }
    return std::memchr(text, 0, static_cast<size_t>(r.end - text)) != nullptr;
}

void check_text(const char* text, const region& document, const region& pool)
{
    if (!terminated_inside(text, document) && !terminated_inside(text, pool))
    {
        std::abort();
    }
}

void check_tree(const xml_element* element, const region& document, const region& pool, int depth)
{
    for (; element != nullptr; element = element->next)
    {
        if (depth > XML_PARSE_STACK_DEPTH)
        {
            std::abort();
        }
        check_text(element->name, document, pool);
        if (element->text != nullptr)
        {
            check_text(element->text, document, pool);
        }
        check_tree(element->first_child, document, pool, depth + 1);
    }
}

bool never_ask(const char*, const char*, int, uint32_t)
{
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = []
    {
        // A pool report must not wait for an answer.
        y_error_remove_handler(y_error_dialog, 0);
        return y_error_add_handler(never_ask, 0);
    }();
    (void)quiet;

    std::vector<char> text(size + 1);
    if (size > 0)
    {
        std::memcpy(text.data(), data, size);
    }
    text[size] = '\0';
    // Every node starts at a distinct byte of the text, and the joined texts with their
    // terminators and alignment take less than eight bytes per byte of it.
    std::vector<char> block(sizeof(xml_element) * (size + 1) + 8 * size + 64);
    mempool pool(block.data(), block.size(), "fuzz", 8);

    const xml_element* root = xml_parse(text.data(), size, &pool, "fuzz.xtbl");
    if (std::memchr(Xml_error_text, 0, sizeof(Xml_error_text)) == nullptr)
    {
        std::abort();
    }
    if (root != nullptr)
    {
        region document{text.data(), text.data() + size + 1};
        region nodes{block.data(), block.data() + pool.used};
        check_tree(root, document, nodes, 1);
    }
    return 0;
}
