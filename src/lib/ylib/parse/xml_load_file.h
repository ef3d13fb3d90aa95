// Loading an XML file whole into a pool and parsing it there.
//
//   | what happened                         | answer | Xml_error_text                                  |
//   | cf_open fails, the file is not found  | null   | File "<name>" does not exist.                   |
//   | cf_open fails, the file is found      | null   | File "<name>" exists, but appears to be locked. |
//   | the file is empty                     | null   | File <name> is 0 bytes!                         |
//   | the pool has no room for it           | null   | Mempool "<pool>" not large enough!              |
//   | fewer bytes arrive than its length    | null   | Failed to read entire file!                     |
//   | the text is not acceptable XML        | null   | the parser's message                            |
//   | otherwise                             | root   | unchanged                                       |
//
// The file's bytes and the tree live in the same pool (the given one, Xml_node_pool otherwise)
// until that pool is emptied. Loads are serialized by Xml_lock, since the parser's state is
// process-wide. Xml_node_pool is the same afterwards as before, on every path.
#pragma once

#include "os/cs_wrapper.h"

#include <cstddef>

class y_allocator;
struct xml_element;

extern cs_wrapper Xml_lock;

xml_element* xml_load_file(const char* file_name, y_allocator* pool = nullptr);

// The text of the last load that read its file, as the parser left it (terminators written into
// it), so that a caller can tell where in the file an element's name lies; null text when the
// last load read none. It lives in the pool of that load, as long as its tree.
struct xml_loaded_text
{
    const char* text;
    size_t length;
};
xml_loaded_text xml_last_loaded_text();
