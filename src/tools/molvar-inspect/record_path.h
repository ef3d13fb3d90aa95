// Names every record of an inspected tree by where it sits, the way a person finds it in the
// tables: `slot "wheels" / component "Chrome rims" / color "Red"`. An element of a list is
// named by its name text (a slot's or variant's name, a component's or color's display name,
// an externalized name) when it has one that no sibling shares, else by its index
// (`component #2`). Two targets of one vehicle thus name the same record alike even when
// records were added before it, which is what comparing them needs.
#pragma once

#include "target_tree.h"

namespace inspect
{

// Fills the path of every node: "file" for the file, "vehicle" for the root record, and below
// it the list elements as above, joined by " / ".
void assign_record_paths(tree_node& file);

} // namespace inspect
