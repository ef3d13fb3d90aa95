#include "parse/xml_load_file.h"

#include "base/str.h"
#include "cfile/cfile.h"
#include "memory/pool_prefault.h"
#include "memory/y_allocator.h"
#include "platform/file.h"
#include "util/fastxml.h"

constinit cs_wrapper Xml_lock(0);

namespace
{

xml_loaded_text Last_loaded_text = {nullptr, 0};

// Puts the node pool back when the load ends, whichever way it ends.
class node_pool_scope
{
public:
    explicit node_pool_scope(y_allocator* pool) : previous_(Xml_node_pool)
    {
        if (pool != nullptr)
        {
            xml_set_node_pool(pool);
        }
    }
    ~node_pool_scope() { xml_set_node_pool(previous_); }
    node_pool_scope(const node_pool_scope&) = delete;
    node_pool_scope& operator=(const node_pool_scope&) = delete;

private:
    y_allocator* previous_;
};

// A read into a buffer that starts a few bytes past a page boundary is several times slower
// than into one that starts on it, so the text starts on a page when the pool has room to spare;
// otherwise it takes the 4-byte alignment. The skip to a page must never cost a load its nodes,
// so the page is taken only when the pool also holds every node the text could need (an
// element takes at least three bytes of text and at most 40 bytes of node memory, so 16 bytes
// a byte of text is a bound). Whether a load succeeds is then the same with either alignment.
size_t text_alignment(y_allocator* pool, uint32_t length)
{
    constexpr size_t PAGE = 4096;
    constexpr size_t NODE_BYTES_PER_TEXT_BYTE = 16;
    size_t text = size_t{length} + 1;
    return pool->private_can_alloc(text + NODE_BYTES_PER_TEXT_BYTE * text, PAGE) ? PAGE : 4;
}

// Reads the open file whole into the node pool; null (with the reason set) on failure.
char* load_text(cf_handle* file, const char* file_name, uint32_t* length)
{
    *length = cf_size(file);
    if (*length == 0)
    {
        str_format(Xml_error_text, sizeof(Xml_error_text), "File %s is 0 bytes!", file_name);
        return nullptr;
    }
    y_allocator* pool = Xml_node_pool;
    char* text = nullptr;
    if (pool != nullptr)
    {
        size_t alignment = text_alignment(pool, *length);
        // The whole text is written at once: its pages are mapped in one step, not faulted in
        // one by one as the read reaches them.
        pool_prefault_ahead(pool, size_t{*length} + alignment);
        text = static_cast<char*>(pool->private_alloc(size_t{*length} + 1, alignment));
    }
    if (text == nullptr)
    {
        str_format(Xml_error_text, sizeof(Xml_error_text), "Mempool \"%s\" not large enough!",
                   pool != nullptr ? pool->get_name() : "");
        return nullptr;
    }
    if (cf_read(text, *length, file) < *length)
    {
        str_copy(Xml_error_text, "Failed to read entire file!", sizeof(Xml_error_text));
        return nullptr;
    }
    text[*length] = '\0';
    return text;
}

} // namespace

xml_element* xml_load_file(const char* file_name, y_allocator* pool)
{
    cs_scope lock(Xml_lock);
    Last_loaded_text = {nullptr, 0};
    cf_handle* file = cf_open(file_name, "rb", 0, false, -1);
    if (file == nullptr)
    {
        const char* format = cf_exists(file_name) ? "File \"%s\" exists, but appears to be locked."
                                                  : "File \"%s\" does not exist.";
        // The file layer reads regular files only: a device or a pipe is said for what it is.
        platform::file_attributes attributes;
        if (platform::file_get_attributes(file_name, &attributes) && !attributes.is_regular &&
            !attributes.is_directory)
        {
            format = "File \"%s\" is not a regular file (a device, pipe or socket).";
        }
        str_format(Xml_error_text, sizeof(Xml_error_text), format, file_name);
        return nullptr;
    }
    node_pool_scope node_pool(pool);
    xml_reset_parser();
    uint32_t length = 0;
    char* text = load_text(file, file_name, &length);
    if (text == nullptr)
    {
        cf_close(file);
        return nullptr;
    }
    Last_loaded_text = {text, length};
    xml_element* root = xml_parse(text, length, Xml_node_pool, file_name);
    cf_close(file);
    return root;
}

xml_loaded_text xml_last_loaded_text()
{
    return Last_loaded_text;
}
