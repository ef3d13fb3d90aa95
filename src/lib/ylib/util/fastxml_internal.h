// What the parser and the element tree share inside the XML module.
#pragma once

#include "util/fastxml.h"

// Whether xml_parse builds the tree by walking the structural index (fastxml_index.h) or by the
// one-pass scan alone. Both give the same tree, messages and writes; the walk is faster. Tests and
// the fuzz target compare the two.
extern bool Xml_walk_index;

// True when the two names are equal after folding ASCII "A"-"Z" onto "a"-"z".
bool xml_names_match(const char* a, const char* b);

// --- the add-child cache --------------------------------------------------------------------------
//
// (parent, last child) pairs. Elements are appended depth first, so this behaves like a stack of
// the open parents: going back to an outer parent drops the entries of the inner ones, and a
// parent that fell out is found again by walking its children. It only saves that walk.

constexpr int XML_CHILD_CACHE_SIZE = 16;

struct xml_child_cache_entry
{
    xml_element* parent;
    xml_element* last_child;
};

extern xml_child_cache_entry Xml_child_cache[XML_CHILD_CACHE_SIZE];
extern int Xml_child_cache_count;

inline void xml_empty_child_cache()
{
    Xml_child_cache_count = 0;
}

inline xml_child_cache_entry* xml_child_cache_entry_for(xml_element* parent)
{
    for (int k = Xml_child_cache_count - 1; k >= 0; --k)
    {
        if (Xml_child_cache[k].parent == parent)
        {
            Xml_child_cache_count = k + 1;
            return &Xml_child_cache[k];
        }
    }
    if (Xml_child_cache_count == XML_CHILD_CACHE_SIZE)
    {
        Xml_child_cache_count = 0;
    }
    xml_child_cache_entry* entry = &Xml_child_cache[Xml_child_cache_count++];
    entry->parent = parent;
    entry->last_child = nullptr;
    return entry;
}

// xml_add_child for non-null arguments, inline for the parser.
inline void xml_append_child(xml_element* parent, xml_element* child)
{
    xml_child_cache_entry* entry = xml_child_cache_entry_for(parent);
    if (entry->last_child != nullptr)
    {
        entry->last_child->next = child;
    }
    else if (parent->first_child == nullptr)
    {
        parent->first_child = child;
    }
    else
    {
        xml_element* last = parent->first_child;
        while (last->next != nullptr)
        {
            last = last->next;
        }
        last->next = child;
    }
    entry->last_child = child;
}
