// Preparing the memory a linear pool is about to hand out.
//
// A pool over fresh memory (static storage, an anonymous mapping) gets each page from the system
// on its first touch, one trap a page. A caller that is about to fill a stretch of the pool (a
// file load, the nodes of a parse) has that stretch mapped in one step instead.
//
// | call                                   | effect                                                 |
// |----------------------------------------|--------------------------------------------------------|
// | pool_prefault_ahead(pool, n)           | prepares the next n bytes from the pool's cursor       |
// | pool_prefault_range(pool, from, n)     | prepares [from, from + n)                              |
//
// Only the part inside the pool's block and past its high-water mark is prepared: bytes below
// that mark were handed out before, so their pages are there already. Nothing happens for
// allocators that are not linear pools, or where the system cannot. Neither call changes a byte
// or a figure of the pool: only what the first touches cost. Prepare only what will surely be
// written: a page made present costs about what its first touch would have.
#pragma once

#include <cstddef>

class y_allocator;

void pool_prefault_ahead(y_allocator* pool, size_t bytes);
void pool_prefault_range(y_allocator* pool, const void* from, size_t bytes);
