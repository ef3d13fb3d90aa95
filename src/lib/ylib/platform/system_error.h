// The system's words for why a call failed.
#pragma once

namespace platform
{

// The text for an error number ("No space left on device"), in a buffer of the calling thread
// that stays valid until its next call. Unknown numbers get the system's "Unknown error N".
const char* system_error_text(int error);

// The error number the last failed system call of this thread left.
int last_system_error();

} // namespace platform
