// `ypack extract`: every entry of a pack becomes a file under one folder, and nothing is
// written outside it. All or nothing: a failed extract leaves the folder as it was.
//
// Before any file is written, every name is checked (pack_names.h): a pack with a name that is
// absolute, climbs out with "..", or collides with another writes nothing; so does a symbolic
// link on the way to an entry's file (or in its place), which could lead anywhere, a file in
// the way of a folder, and an existing file without write bits. Then every entry is written
// into one hidden folder inside the destination (".ypack-extract-<number>"), and only once all
// are whole are they moved to their names, each replacing any earlier file of that name whole
// (which keeps its mode); bad data or a full disk thus changes nothing, and a folder the
// extract made is removed again. A killed extract can leave the hidden folder behind.
#pragma once

#include <string>

// Extracts the pack into folder (made when missing). False with a message naming the pack, the
// entry or the path at fault.
bool pack_extract(const char* pack_path, const std::string& folder, std::string* error);
