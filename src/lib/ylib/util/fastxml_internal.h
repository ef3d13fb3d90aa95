// What the parser and the element tree share inside the XML module.
#pragma once

// True when the two names are equal after folding ASCII "A"-"Z" onto "a"-"z".
bool xml_names_match(const char* a, const char* b);

// Forgets every (parent, last child) pair of the add-child cache.
void xml_empty_child_cache();
