#include "platform/standard_streams.h"

namespace platform
{

// POSIX streams carry bytes as they are, and standard error is unbuffered from the start.
void standard_streams_binary() {}

} // namespace platform
