// Between the shared part of replacement_file and each system's: only the implementations of
// replacement_file include this.
#pragma once

#include <string>

namespace platform::replacement_detail
{

// The target's folder: "." for a bare name, "/" for a file at the root. Shared.
std::string folder_of(const std::string& path);

// Each system's: removes the hidden file when it is a leftover, old enough and held by no
// writer. True when it was removed.
bool remove_if_abandoned(const std::string& name);

// Each system's: waits the given time before a writer looks at the hidden names again.
void pause_milliseconds(long milliseconds);

} // namespace platform::replacement_detail
