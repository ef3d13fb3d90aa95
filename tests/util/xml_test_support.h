// What the XML tests share: a document buffer with its terminator, a pool for the nodes, and a
// one-line rendering of a tree to compare against.
#pragma once

#include "memory/mempool.h"
#include "util/fastxml.h"
#include "util/fastxml_index.h"

#include <string>
#include <vector>

// A writable copy of a document followed by the terminator the parser expects.
struct xml_document
{
    explicit xml_document(const std::string& text) : bytes(text.begin(), text.end())
    {
        bytes.push_back('\0');
    }
    char* text() { return bytes.data(); }
    size_t length() const { return bytes.size() - 1; }

    std::vector<char> bytes;
};

// A node pool over its own block.
struct xml_test_pool
{
    explicit xml_test_pool(size_t size, const char* name = "xml test")
        : block(size), pool(block.data(), block.size(), name, 8)
    {
    }

    std::vector<char> block;
    mempool pool;
};

// name, then 'text' when there is one, then (children, ...) when there are any.
inline std::string xml_render(const xml_element* element)
{
    std::string out = element->name;
    if (element->text != nullptr)
    {
        out += "'" + std::string(element->text) + "'";
    }
    if (element->first_child != nullptr)
    {
        out += "(";
        for (const xml_element* child = element->first_child; child != nullptr; child = child->next)
        {
            out += xml_render(child);
            if (child->next != nullptr)
            {
                out += ",";
            }
        }
        out += ")";
    }
    return out;
}

// The structural index's kernels that this machine and build run (forcing one they cannot run
// gives a lower one), and a scope that forces one for the parses inside it.
inline std::vector<fastxml_detail::index_kernel> xml_runnable_kernels()
{
    using fastxml_detail::index_kernel;
    std::vector<index_kernel> kernels;
    for (index_kernel k : {index_kernel::words, index_kernel::sse2, index_kernel::avx2})
    {
        fastxml_detail::force_index_kernel(k);
        if (fastxml_detail::chosen_index_kernel() == k)
        {
            kernels.push_back(k);
        }
    }
    fastxml_detail::unforce_index_kernel();
    return kernels;
}

struct xml_forced_kernel
{
    explicit xml_forced_kernel(fastxml_detail::index_kernel k) { fastxml_detail::force_index_kernel(k); }
    ~xml_forced_kernel() { fastxml_detail::unforce_index_kernel(); }
    xml_forced_kernel(const xml_forced_kernel&) = delete;
    xml_forced_kernel& operator=(const xml_forced_kernel&) = delete;
};
