// What `ypack create` packs: each operand is a file, taken under the name it was given, or a
// folder, whose regular files are taken at every depth under the folder's name and their path
// below it ("tables" gives "tables/cars/coupe.xtbl"; "." gives "cars/coupe.xtbl"). Files of a
// folder come in the byte order of their names, so one tree always gives the same pack. A pack
// holds files only, so links are followed: a link to a file is packed as that file, a link to a
// folder as that folder's files under the link's name.
#pragma once

#include "pack_writer.h"

#include <string>
#include <vector>

// Operands are relative to base ("" for the current folder; else it ends in a separator).
// False, with a message naming the path, for a folder that cannot be read, anything inside a
// folder that is neither a regular file nor a folder (a device, a pipe, a broken link), or a
// link back to a folder that holds it (the walk would never end).
bool pack_collect_inputs(const std::string& base, const std::vector<std::string>& operands,
                         std::vector<pack_input>* inputs, std::string* error);
