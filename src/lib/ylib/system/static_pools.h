// The tool's two static pools, over static blocks built before main:
//
//   | pool      | block                     | alignment | use                              |
//   | temp_pool | 52428800 bytes (50 MiB)   | 4         | XML documents, file parsing      |
//   | data_pool | 1048576 bytes, 16-aligned | 1         | the record tree of one crunch    |
//
// The blocks are zero-initialized static storage: the system hands out their pages on first
// touch, so an idle pool costs no memory.
#pragma once

#include "memory/mempool.h"

#include <cstddef>

constexpr size_t TEMP_POOL_SIZE = 52428800;
constexpr size_t DATA_POOL_SIZE = 1048576;

extern mempool temp_pool;
extern mempool data_pool; // named "data"

// Empties the pool "data" and leaves its whole block zero. Bytes past the furthest the pool's
// cursor ever went were never handed out, so they are still the zeros the process started
// with; only the bytes below it are cleared (zeroing the whole block would cost more than
// parsing both tables).
void data_pool_clear_zeroed();
