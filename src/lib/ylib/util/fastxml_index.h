// The structural index of the XML parser: the offsets of every '<' and '>' of the text, made a
// piece at a time as the parse reaches it. Internal to the XML module.
//
// The one-pass scan finds each next place by scanning from the last: every step's loads wait for
// the step before, so a parse runs at the latency of that chain, not at the processor's width.
// With the offsets listed ahead, the tree is built by walking the list: where the next tag
// starts and ends is a load from the list, known before the bytes of the last one are looked
// at, so the checks of one tag run beside those of the next instead of in front of them.
//
// Pieces are small enough that the text they cover and their offsets stay in the first cache
// levels while the walk reads them. A piece that holds a terminator byte before the end of the
// text is not listed: the walk stops before it and the one-pass scan, which reports that byte
// where it meets it, takes the rest of the text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fastxml_detail
{

// Listed offsets not read yet: [next, limit). The walk keeps its span in local variables, since
// the terminators it writes into the text could alias anything in memory and would make it
// reload members after every store.
struct offset_span
{
    const uint32_t* next;
    const uint32_t* limit;
};

// The kernels that find the marks of a block. The best the processor has is chosen at the
// first index; tests choose each in turn.
enum class index_kernel
{
    best,  // AVX2 where the processor has it, else SSE2 on x86, else words
    words, // eight bytes a step, every processor
    sse2,  // x86 only
    avx2,  // x86 processors that have it
};

// False (and the kernel unchanged) for one this build or processor does not have.
bool use_index_kernel(index_kernel kernel);

// Whether xml_parse walks the index or scans in one pass: it walks where the processor has
// AVX2, or where a test chose the kernel. Measured on the generated tables against the one-pass
// scan: the walk with AVX2 is 11-25% faster; with SSE2 it is 5% faster at 100 KB but 2-4%
// slower at 1 and 10 MB (its kernel takes twice the instructions a block); with words it is
// 35-40% slower.
bool index_walk_pays();

class structural_index
{
public:
    // Bytes of text a piece covers (a multiple of 64).
    static constexpr size_t PIECE = 16 * 1024;

    // Texts from this length on are not indexed (offsets are 32-bit).
    static constexpr size_t LONGEST = size_t{1} << 31;

    // [begin, end) must be readable and end[0] a terminator.
    structural_index(const char* begin, const char* end);

    // The unread offsets of `unread` followed by those of the next pieces, until at least
    // `count` are listed or the index ends (at the end of the text, or before a piece that holds
    // a terminator byte). The offsets of `unread` are invalid afterwards.
    offset_span refill(offset_span unread, size_t count);

private:
    const char* begin_;
    const char* end_;
    const char* next_piece_;
    bool stopped_ = false;
    // Module state, like the rest of the parser's: one parse at a time.
    uint32_t* offsets_;
};

} // namespace fastxml_detail
