// The names of a pack's entries as files: every entry becomes a file under the folder a pack is
// extracted into, so a name must stay inside that folder and name a file no other entry names.
//
// A name is refused when it is empty, absolute ("/x", "\x", "C:x"), has a ".." part, or ends in
// a separator. Two names collide when they differ only in ASCII case, in the separator ("/" or
// "\"), or in empty and "." parts; and a name collides with another that uses it as a folder
// ("a" and "a/b"). The same checks run when a pack is made and when one is extracted, so a pack
// that ypack made always extracts.
#pragma once

#include <string>
#include <vector>

// The parts of a name between its separators, without empty and "." parts.
std::vector<std::string> pack_name_parts(const std::string& name);

// Null when the name can be a file under the extraction folder, else what is wrong with it.
const char* pack_name_problem(const std::string& name);

// Checks every name and every pair; false with a message that quotes the name(s) at fault.
bool pack_names_check(const std::vector<std::string>& names, std::string* error);
