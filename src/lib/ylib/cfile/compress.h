// Compressed reads of the file layer: the pool of ready decompressors and the routine that
// decompresses one compressed block into a chain of destination buffers.
//
// The pool holds three zlib streams and three LZX streams, each named "Cfile decompress" and
// lent to one reader at a time; so up to three threads decompress each kind at once. The lock
// guards only the in-use flags, never a decompression.
#pragma once

#include "util/ylib_compress.h"

#include <cstdint>

// Decompressor kinds: 10 and 11 are LZX, every other kind zlib. The file layer reads with 9.
constexpr uint32_t CF_DECOMPRESS_LZX = 10;
constexpr uint32_t CF_DECOMPRESS_LZX_ALT = 11;
constexpr uint32_t CF_DECOMPRESS_ZLIB = 9;
constexpr uint32_t CF_DECOMPRESSORS_PER_KIND = 3;

// The first free stream of the kind's group, now marked in use; null when all three are lent.
ylib_compress* cf_get_decompressor(uint32_t kind);

// Gives a stream back. One that is not from the pool, or null, is ignored.
void cf_release_decompressor(ylib_compress* stream);

// Decompresses compressed_size bytes at input into the chain: the first sizes[0] bytes of the
// output into destinations[0], the next sizes[1] into destinations[1], and so on; a null
// destination skips its share. Work goes through a 256 KiB buffer of a short-lived virtual pool.
//   answer         | when
//   the chain size | every destination was filled
//   -1             | no decompressor was free, the work buffer could not be had, the data is
//                  | corrupt, or it ended before the chain was full
int32_t cf_read_compressed_chain(uint32_t compressed_size, void* const* destinations, const uint32_t* sizes,
                                 uint32_t count, const void* input, uint32_t kind);
