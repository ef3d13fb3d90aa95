// The structural index of the XML parser: for a piece of the text at a time, one bit per byte in
// three masks, so that the scans for the end of a name, of white space and of a text run are a
// shift and a count of trailing zeros instead of a loop over the bytes. Internal to the XML
// module.
//
//   | mask   | bit set for the bytes                    | answers                       |
//   |--------|------------------------------------------|-------------------------------|
//   | markup | '<' and the terminator                   | where a text run ends         |
//   | solid  | everything but white space (1 to 32)     | where white space ends        |
//   | name   | white space, the terminator, '/' and '>' | where an open tag's name ends |
//
// The masks are built from the bytes as they were before the parse wrote anything, a piece of
// PIECE_BYTES at a time, when a scan first reaches it, so that a large text's masks stay in the
// first-level cache while the tree is built from them. The parser writes its terminators only
// behind the farthest place it has scanned to, so a mask read from a position onwards agrees
// with the text there. A scan that starts behind the piece in hand (which the parser never
// asks for, but which stays correct) goes through the byte scans of fastxml_scan.h.
//
// The pieces are built by one of three kernels, all giving the same masks: sixteen bytes a step
// (SSE2, on every x86-64), thirty-two (AVX2, chosen at run time where the processor has it),
// or eight bytes a word on other machines. Tests force each of them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace fastxml_detail
{

enum class index_kernel
{
    words, // portable: eight bytes a step
    sse2,
    avx2,
};

// The kernel new parses use: the best the machine has, unless a test forced another (a kernel
// the machine or the build does not have falls back to the next one down).
index_kernel chosen_index_kernel();
void force_index_kernel(index_kernel kernel);
void unforce_index_kernel();

constexpr size_t PIECE_BYTES = 16384;
constexpr size_t PIECE_WORDS = PIECE_BYTES / 64;

struct piece_masks
{
    uint64_t markup[PIECE_WORDS];
    uint64_t solid[PIECE_WORDS];
    uint64_t name[PIECE_WORDS];
};

// Fills the masks of [from, from + count), count at most PIECE_BYTES; the bits of the bytes
// beyond count are clear. Reads exactly those bytes.
void build_piece(index_kernel kernel, const char* from, size_t count, piece_masks& masks);

class structural_index
{
public:
    // `end` is the terminator behind the text.
    structural_index(char* begin, char* end, index_kernel kernel)
        : begin_(begin), end_(end), kernel_(kernel), piece_start_(begin)
    {
    }

    // The first byte from p that is '<' or the terminator.
    [[gnu::always_inline]] char* find_markup(char* p) { return next_set(p, &piece_masks::markup); }
    // The first byte from p that is not white space.
    [[gnu::always_inline]] char* skip_white(char* p) { return next_set(p, &piece_masks::solid); }
    // The first byte from p that ends an open tag's name.
    [[gnu::always_inline]] char* find_name_end(char* p) { return next_set(p, &piece_masks::name); }

private:
    using mask_of = uint64_t (piece_masks::*)[PIECE_WORDS];

    [[gnu::always_inline]] char* next_set(char* p, mask_of which)
    {
        size_t at = static_cast<size_t>(p - piece_start_);
        if (at < piece_length_) // also false for p behind the piece (the difference wraps)
        {
            const uint64_t* mask = masks_.*which;
            uint64_t word = mask[at / 64] >> (at % 64);
            if (word != 0)
            {
                return p + std::countr_zero(word);
            }
        }
        return next_set_slow(p, which);
    }

    char* next_set_slow(char* p, mask_of which);
    void build_piece_at(const char* p);

    char* begin_;
    char* end_;
    index_kernel kernel_;
    char* piece_start_;
    size_t piece_length_ = 0; // bytes covered, the terminator included in the last piece
    piece_masks masks_;
};

} // namespace fastxml_detail
