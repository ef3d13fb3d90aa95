// The structural index: the kernels that find every '<' and '>' sixty-four bytes at a time, and
// the pieces they are run over. AVX2 where the processor has it (asked once, at the first
// index), SSE2 on other x86 processors, eight-byte words elsewhere.
#include "util/fastxml_index.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__SSE2__)
#define XML_INDEX_SSE2 1
#include <immintrin.h>
#endif
#endif

namespace fastxml_detail
{

namespace
{

// Room for the offsets of one piece (every byte could be listed), the unread one or two before
// it, and the eight a block writes past its last offset.
uint32_t Offsets[structural_index::PIECE + 64];

// Each kernel answers the marks of one block of 64 bytes (bit k for byte k: '<' or '>') and
// keeps, over the blocks of a piece, whether a terminator byte was among them: the smallest
// byte seen, which costs one instruction a load instead of a mask a block.

// '<' (0x3C) and '>' (0x3E) are the only bytes that equal 0x3E once bit 1 is set.
constexpr unsigned char MARKUP_FOLDED = 0x3E;
constexpr unsigned char MARKUP_FOLD_BIT = 0x02;

#if defined(XML_INDEX_SSE2)

struct sse2_kernel
{
    __m128i smallest = _mm_set1_epi8(static_cast<char>(0xFF));

    uint64_t marks(const char* p)
    {
        const __m128i fold = _mm_set1_epi8(static_cast<char>(MARKUP_FOLD_BIT));
        const __m128i markup = _mm_set1_epi8(static_cast<char>(MARKUP_FOLDED));
        uint64_t found = 0;
        for (int k = 0; k < 4; ++k)
        {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            smallest = _mm_min_epu8(smallest, bytes);
            auto mask =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, fold), markup)));
            found |= uint64_t{mask} << (16 * k);
        }
        return found;
    }

    bool saw_terminator() const
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())) != 0;
    }
};

struct avx2_kernel
{
    __m256i smallest;

    [[gnu::target("avx2,bmi,bmi2")]] avx2_kernel() : smallest(_mm256_set1_epi8(static_cast<char>(0xFF))) {}

    [[gnu::target("avx2,bmi,bmi2")]] uint64_t marks(const char* p)
    {
        const __m256i fold = _mm256_set1_epi8(static_cast<char>(MARKUP_FOLD_BIT));
        const __m256i markup = _mm256_set1_epi8(static_cast<char>(MARKUP_FOLDED));
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        smallest = _mm256_min_epu8(smallest, _mm256_min_epu8(low, high));
        auto found_low = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(low, fold), markup)));
        auto found_high = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(high, fold), markup)));
        return found_low | (uint64_t{found_high} << 32);
    }

    [[gnu::target("avx2,bmi,bmi2")]] bool saw_terminator() const
    {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(smallest, _mm256_setzero_si256())) != 0;
    }
};

#endif

// Eight bytes a word: a byte's high bit is set where it is in the class, exactly.
inline uint64_t word_zero_bytes(uint64_t word)
{
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & LOW7) + LOW7) | word | LOW7);
}

inline uint64_t gather_high_bits(uint64_t flags)
{
    // One bit a byte, from the bytes' high bits: byte k's lands on bit 56 + k, read back down.
    return ((flags >> 7) * 0x0102040810204080ull) >> 56;
}

struct words_kernel
{
    uint64_t zeros = 0;

    uint64_t marks(const char* p)
    {
        constexpr uint64_t ONES = 0x0101010101010101ull;
        uint64_t found = 0;
        for (int k = 0; k < 8; ++k)
        {
            uint64_t word;
            std::memcpy(&word, p + 8 * k, sizeof(word));
            found |=
                gather_high_bits(word_zero_bytes((word | MARKUP_FOLD_BIT * ONES) ^ (MARKUP_FOLDED * ONES)))
                << (8 * k);
            zeros |= word_zero_bytes(word);
        }
        return found;
    }

    bool saw_terminator() const { return zeros != 0; }
};

// Writes the offsets of the set bits, `base` + bit, and answers the end of what it wrote. The
// first eight are written whether they are there or not (the rest of the room is scratch), so
// that a block of up to eight marks takes no branch per mark.
[[gnu::always_inline]] inline uint32_t* write_offsets(uint32_t* out, uint64_t bits, uint32_t base)
{
    auto count = static_cast<unsigned>(std::popcount(bits));
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k)
    {
        out[k] = base + static_cast<uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    for (unsigned k = 8; k < count; ++k)
    {
        out[k] = base + static_cast<uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    return out + count;
}

// The offsets (from `origin`) of the marks of [from, to), written from `out`; null when the
// piece holds a terminator byte. The last bytes, short of a block, are copied into one padded
// with blanks, since nothing may be read past the terminator at the text's end.
template <class Kernel>
[[gnu::always_inline]] inline uint32_t* index_piece(const char* origin, const char* from, const char* to,
                                                    uint32_t* out)
{
    Kernel kernel;
    const char* p = from;
    for (; to - p >= 64; p += 64)
    {
        out = write_offsets(out, kernel.marks(p), static_cast<uint32_t>(p - origin));
    }
    if (p < to)
    {
        char block[64];
        std::memset(block, ' ', sizeof(block));
        std::memcpy(block, p, static_cast<size_t>(to - p));
        out = write_offsets(out, kernel.marks(block), static_cast<uint32_t>(p - origin));
    }
    return kernel.saw_terminator() ? nullptr : out;
}

uint32_t* index_piece_words(const char* origin, const char* from, const char* to, uint32_t* out)
{
    return index_piece<words_kernel>(origin, from, to, out);
}

using piece_indexer = uint32_t* (*)(const char*, const char*, const char*, uint32_t*);

#if defined(XML_INDEX_SSE2)

uint32_t* index_piece_sse2(const char* origin, const char* from, const char* to, uint32_t* out)
{
    return index_piece<sse2_kernel>(origin, from, to, out);
}

[[gnu::target("avx2,bmi,bmi2")]] uint32_t* index_piece_avx2(const char* origin, const char* from,
                                                            const char* to, uint32_t* out)
{
    return index_piece<avx2_kernel>(origin, from, to, out);
}

bool has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

// The kernel with which the walk pays.
piece_indexer best_walk_indexer()
{
    return has_avx2() ? index_piece_avx2 : nullptr;
}

piece_indexer indexer_for(index_kernel kernel)
{
    switch (kernel)
    {
    case index_kernel::words:
        return index_piece_words;
    case index_kernel::sse2:
        return index_piece_sse2;
    case index_kernel::avx2:
        return has_avx2() ? index_piece_avx2 : nullptr;
    case index_kernel::best:
        break;
    }
    return has_avx2() ? index_piece_avx2 : index_piece_sse2;
}

#else

piece_indexer best_walk_indexer()
{
    return nullptr;
}

piece_indexer indexer_for(index_kernel kernel)
{
    return kernel == index_kernel::words || kernel == index_kernel::best ? index_piece_words : nullptr;
}

#endif

// Chosen at the first index, so that no static initialisation order matters.
piece_indexer Index_piece = nullptr;

} // namespace

// Whether the walk pays with the kernel in use; decided with it.
static bool Walk_pays = false;

static void choose(piece_indexer indexer, bool chosen_by_caller)
{
    Index_piece = indexer;
    Walk_pays = chosen_by_caller || indexer == best_walk_indexer();
}

bool use_index_kernel(index_kernel kernel)
{
    piece_indexer chosen = indexer_for(kernel);
    if (chosen != nullptr)
    {
        choose(chosen, kernel != index_kernel::best);
    }
    return chosen != nullptr;
}

bool index_walk_pays()
{
    if (Index_piece == nullptr)
    {
        choose(indexer_for(index_kernel::best), false);
    }
    return Walk_pays;
}

structural_index::structural_index(const char* begin, const char* end)
    : begin_(begin), end_(end), next_piece_(begin), offsets_(Offsets)
{
}

offset_span structural_index::refill(offset_span unread, size_t count)
{
    if (Index_piece == nullptr)
    {
        choose(indexer_for(index_kernel::best), false);
    }
    // The unread offsets move to the front, so that the next piece's fit behind them.
    auto filled = static_cast<size_t>(unread.limit - unread.next);
    if (filled > 0)
    {
        std::memmove(offsets_, unread.next, filled * sizeof(uint32_t));
    }
    while (filled < count && !stopped_ && next_piece_ < end_)
    {
        const char* to = end_ - next_piece_ > static_cast<ptrdiff_t>(PIECE) ? next_piece_ + PIECE : end_;
        uint32_t* written = Index_piece(begin_, next_piece_, to, offsets_ + filled);
        if (written == nullptr)
        {
            stopped_ = true;
            break;
        }
        filled = static_cast<size_t>(written - offsets_);
        next_piece_ = to;
    }
    return offset_span{offsets_, offsets_ + filled};
}

} // namespace fastxml_detail
