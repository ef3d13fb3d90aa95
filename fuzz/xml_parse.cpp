// Parses arbitrary bytes. Besides not crashing and staying inside the text and the pool (the
// sanitizers watch that), a successful parse must leave every name and text terminated inside
// the document or the node pool, and every message must fit its buffer. The bytes are parsed
// twice, by the walk over the structural index (with the index kernel the input's length picks)
// and by the one-pass scan alone: answer, message, tree, pool use and the bytes written into the
// text must be the same.
#include "base/y_error.h"
#include "memory/mempool.h"
#include "util/fastxml.h"
#include "util/fastxml_index.h"
#include "util/fastxml_internal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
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

void render(const xml_element* element, std::string& out)
{
    for (; element != nullptr; element = element->next)
    {
        out += element->name;
        out += '\x01';
        out += element->text != nullptr ? element->text : "\x02";
        out += '(';
        render(element->first_child, out);
        out += ')';
    }
}

struct outcome
{
    std::vector<char> text;
    std::vector<char> block;
    std::string message;
    std::string tree;
    size_t used = 0;
    bool accepted = false;
};

void parse(const uint8_t* data, size_t size, bool walk, outcome& o)
{
    o.text.assign(size + 1, '\0');
    if (size > 0)
    {
        std::memcpy(o.text.data(), data, size);
    }
    // Every node starts at a distinct byte of the text, and the joined texts with their
    // terminators and alignment take less than eight bytes per byte of it.
    o.block.assign(sizeof(xml_element) * (size + 1) + 8 * size + 64, '\0');
    mempool pool(o.block.data(), o.block.size(), "fuzz", 8);
    Xml_walk_index = walk;
    Xml_error_text[0] = '\0';
    const xml_element* root = xml_parse(o.text.data(), size, &pool, "fuzz.xtbl");
    Xml_walk_index = true;
    if (std::memchr(Xml_error_text, 0, sizeof(Xml_error_text)) == nullptr)
    {
        std::abort();
    }
    o.message = Xml_error_text;
    o.used = pool.used;
    o.accepted = root != nullptr;
    if (root != nullptr)
    {
        region document{o.text.data(), o.text.data() + size + 1};
        region nodes{o.block.data(), o.block.data() + pool.used};
        check_tree(root, document, nodes, 1);
        render(root, o.tree);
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

    using fastxml_detail::index_kernel;
    static const index_kernel kernels[] = {index_kernel::words, index_kernel::sse2, index_kernel::avx2};
    if (!fastxml_detail::use_index_kernel(kernels[size % 3]))
    {
        fastxml_detail::use_index_kernel(index_kernel::best);
    }
    static outcome walked, scanned;
    parse(data, size, true, walked);
    parse(data, size, false, scanned);
    if (walked.accepted != scanned.accepted || walked.message != scanned.message ||
        walked.tree != scanned.tree || walked.used != scanned.used || walked.text != scanned.text)
    {
        std::abort();
    }
    return 0;
}
