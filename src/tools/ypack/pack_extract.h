// `ypack extract`: every entry of a pack becomes a file under one folder, and nothing is
// written outside it.
//
// Before any file is written, every name is checked (pack_names.h): a pack with a name that is
// absolute, climbs out with "..", or collides with another writes nothing. Below the folder,
// missing folders are made; a symbolic link on the way (or in place of the file) is refused
// rather than followed, since it could lead anywhere. Each file is written aside and put in
// place whole, so a failure leaves any earlier file of that name as it was.
#pragma once

#include <string>

// Extracts the pack into folder (made when missing). False with a message naming the pack, the
// entry or the path at fault.
bool pack_extract(const char* pack_path, const std::string& folder, std::string* error);
