// Preparing the memory a linear pool is about to hand out.
//
// A pool over fresh memory (static storage, an anonymous mapping) gets each page from the system
// on its first touch, one trap a page. A caller that is about to fill a stretch of the pool (a
// file load, the nodes of a parse) has that stretch mapped in one step instead.
//
// | call                           | effect                                                        |
// |--------------------------------|---------------------------------------------------------------|
// | pool_prefault_ahead(pool, n)   | the pages of the next n bytes from the pool's cursor that lie |
// |                                | inside its block and past its high-water mark are made        |
// |                                | present. Bytes below the high-water mark were handed out      |
// |                                | before, so their pages are there already. Nothing for         |
// |                                | allocators that are not linear pools, or where the system     |
// |                                | cannot.                                                       |
//
// It changes no byte and no figure of the pool: only what the first touches cost.
#pragma once

#include <cstddef>

class y_allocator;

void pool_prefault_ahead(y_allocator* pool, size_t bytes);
