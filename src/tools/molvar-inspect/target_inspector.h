// Reads a vehicle target file of any platform back and verifies it item by item.
//
// The file is the header (magic and version) followed by the vehicle's record tree, written in
// the order its items were allocated; references hold image positions (distances from the root
// record), which run ahead of file offsets minus 8 wherever the writer padded before an empty
// array. The inspector walks the file in that order, keeping both counters, so it can check
// that every reference designates exactly the item the format puts there (or is 0xFFFFFFFF),
// that counts agree with arrays, that strings end inside the file, that pads and unused bytes
// are zero, and that nothing is left over.
#pragma once

#include "target_tree.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace inspect
{

struct inspection
{
    bool ok = false;
    bool big_endian = false;
    tree_node tree;      // filled as far as the walk got
    std::string problem; // what is wrong, when !ok
    uint64_t offset = 0; // file offset where the problem was found
};

inspection inspect_target(const uint8_t* data, size_t size);

} // namespace inspect
