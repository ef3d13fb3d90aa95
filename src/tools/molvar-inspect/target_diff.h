// What differs between two vehicle targets, record by record: the question a reviewer asks of a
// changed table. Records are matched by their paths (record_path.h), so a record added in the
// middle shows as added instead of shifting every later one. Image positions and file offsets
// are not compared (they move with any change before them); a reference is compared by the path
// of the record it designates.
#pragma once

#include "target_tree.h"

#include <string>

namespace inspect
{

// One line per difference, in the first tree's order (records only in the second after their
// siblings):
//   <path>: <field>: <old> -> <new>
//   <path>: added
//   <path>: removed
// Empty when the trees hold the same records and values.
std::string diff_trees(const tree_node& old_tree, const tree_node& new_tree);

} // namespace inspect
