/*
 * Thin wrappers over dlopen and dlsym that turn a null name or library into a null answer.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform
{

void* shared_library_open(const char* name)
{
    // RTLD_NOW resolves undefined functions here, so a missing one fails the open, not a later
    // call.
    return name != nullptr ? ::dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
}

void* shared_library_symbol(void* library, const char* name)
{
    return (library != nullptr && name != nullptr) ? ::dlsym(library, name) : nullptr;
}

} // namespace platform
