// Shared libraries opened while the program runs, for code that needs a library only now and
// then: a process that never calls into it never pays for loading it.
#pragma once

namespace platform
{

// Opens the library by file name (searched the system's usual way); null when it cannot be
// loaded. Opening it again answers the same library.
void* shared_library_open(const char* name);

// The address of an exported function or variable; null when the library lacks it or is null.
void* shared_library_symbol(void* library, const char* name);

} // namespace platform
