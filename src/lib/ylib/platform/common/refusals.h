// The refusal switches of the out-of-memory tests (heap_fail_after, vmem_fail_commits_after),
// asked by every system's heaps and reservations: only the platform implementations include this.
#pragma once

namespace platform::refusals
{

// One allocation or resize of a heap or an aligned block may go ahead.
bool allocation_allowed();

// One commit of reserved pages may go ahead.
bool commit_allowed();

} // namespace platform::refusals
