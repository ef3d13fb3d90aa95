// The length of a file already open, asked of its descriptor: no second look-up by name, and
// no moving of the file pointer.
#pragma once

#include <cstdint>

namespace platform
{

// False when the descriptor is not open.
bool open_file_size(int fd, uint64_t* size);

} // namespace platform
