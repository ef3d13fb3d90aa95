// Address space: reserve a range without memory behind it, then commit and decommit pages of it.
//
// | call                        | answers                                                          |
// |-----------------------------|------------------------------------------------------------------|
// | vmem_reserve(n)             | start of n bytes of inaccessible address space; null if refused  |
// | vmem_commit(p, n)           | true when the pages are readable, writable and (when fresh) zero |
// | vmem_decommit(p, n)         | true when the pages are given back and inaccessible again; a     |
// |                             | later commit sees zero bytes                                     |
// | vmem_release(p, n)          | true when the whole reservation is gone                          |
//
// | vmem_prefault(p, n)         | true when every page of [p, p + n) was made present and writable |
// |                             | in one step; false when the system cannot (the memory is then    |
// |                             | as before, and each page still comes on its first touch)         |
//
// Addresses and sizes of commit and decommit are multiples of the system page size; prefault
// takes any range of memory that is already readable and writable.
#pragma once

#include <cstddef>

namespace platform
{

void* vmem_reserve(size_t bytes);
bool vmem_commit(void* address, size_t bytes);
bool vmem_decommit(void* address, size_t bytes);
bool vmem_release(void* address, size_t bytes);
bool vmem_prefault(void* address, size_t bytes);

// For tests of the out-of-memory paths: the next `successes` commits work, every later one is
// refused, until the switch is set to a negative value (the default: never refuse).
void vmem_fail_commits_after(int successes);

} // namespace platform
