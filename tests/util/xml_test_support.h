// What the XML tests share: a document buffer with its terminator, a pool for the nodes, and a
// one-line rendering of a tree to compare against.
#pragma once

#include "memory/mempool.h"
#include "util/fastxml.h"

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
