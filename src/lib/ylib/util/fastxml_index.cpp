// The structural index of the XML parser: its kernels and the step to the next piece.
#include "util/fastxml_index.h"
#include "util/fastxml_scan.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XML_INDEX_HAS_AVX2 1
#endif

namespace fastxml_detail
{
namespace
{

// --- the kernels ----------------------------------------------------------------------------------
//
// Each one makes the masks of whole 64-byte blocks; the bytes of a last, shorter block go
// through the byte loop, so that nothing behind the terminator is read.

struct block_bits
{
    uint64_t markup;
    uint64_t solid;
    uint64_t name;
};

inline block_bits bits_of_byte(unsigned char c, unsigned k)
{
    bool white = c >= 1 && c <= 32;
    uint64_t bit = uint64_t{1} << k;
    return block_bits{(c == '<' || c == 0) ? bit : 0, white ? 0 : bit,
                      (white || c == 0 || c == '/' || c == '>') ? bit : 0};
}

void build_tail(const char* from, size_t start, size_t count, piece_masks& masks)
{
    for (size_t i = start; i < count; ++i)
    {
        block_bits bits = bits_of_byte(static_cast<unsigned char>(from[i]), static_cast<unsigned>(i % 64));
        masks.markup[i / 64] |= bits.markup;
        masks.solid[i / 64] |= bits.solid;
        masks.name[i / 64] |= bits.name;
    }
}

// Eight high bits, one a byte, gathered into the low eight bits.
inline uint64_t gather_high_bits(uint64_t flags)
{
    return (((flags >> 7) & BYTES_ONES) * 0x0102040810204080ull) >> 56;
}

block_bits words_block(const char* p)
{
    block_bits bits{0, 0, 0};
    for (unsigned w = 0; w < 8; ++w)
    {
        uint64_t word = load_word(p + 8 * w);
        uint64_t zero = zero_bytes(word);
        uint64_t low = bytes_below(word, 33); // 0 to 32
        uint64_t white = low & ~zero;
        bits.markup |= gather_high_bits(zero | bytes_equal(word, '<')) << (8 * w);
        bits.solid |= gather_high_bits(~white & BYTES_HIGH) << (8 * w);
        bits.name |= gather_high_bits(low | bytes_equal(word, '/') | bytes_equal(word, '>')) << (8 * w);
    }
    return bits;
}

#if defined(__SSE2__)

block_bits sse2_block(const char* p)
{
    block_bits bits{0, 0, 0};
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    const __m128i limit31 = _mm_set1_epi8(31);
    const __m128i limit32 = _mm_set1_epi8(32);
    for (unsigned q = 0; q < 4; ++q)
    {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        __m128i below = _mm_sub_epi8(block, one);
        __m128i white = _mm_cmpeq_epi8(_mm_min_epu8(below, limit31), below);
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, limit32), block);
        __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(block, lt), _mm_cmpeq_epi8(block, zero));
        __m128i name =
            _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(block, slash), _mm_cmpeq_epi8(block, gt)));
        unsigned shift = 16 * q;
        bits.markup |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(markup))) << shift;
        bits.solid |= static_cast<uint64_t>(static_cast<unsigned>(~_mm_movemask_epi8(white)) & 0xFFFFu)
                      << shift;
        bits.name |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(name))) << shift;
    }
    return bits;
}

#endif

#if defined(XML_INDEX_HAS_AVX2)

[[gnu::target("avx2")]] void avx2_blocks(const char* from, size_t blocks, piece_masks& masks)
{
    const __m256i lt = _mm256_set1_epi8('<');
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i gt = _mm256_set1_epi8('>');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i limit31 = _mm256_set1_epi8(31);
    const __m256i limit32 = _mm256_set1_epi8(32);
    for (size_t b = 0; b < blocks; ++b)
    {
        uint64_t markup_bits = 0;
        uint64_t white_bits = 0;
        uint64_t name_bits = 0;
        for (unsigned h = 0; h < 2; ++h)
        {
            __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 64 * b + 32 * h));
            __m256i below = _mm256_sub_epi8(block, one);
            __m256i white = _mm256_cmpeq_epi8(_mm256_min_epu8(below, limit31), below);
            __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(block, limit32), block);
            __m256i markup = _mm256_or_si256(_mm256_cmpeq_epi8(block, lt), _mm256_cmpeq_epi8(block, zero));
            __m256i name = _mm256_or_si256(
                low, _mm256_or_si256(_mm256_cmpeq_epi8(block, slash), _mm256_cmpeq_epi8(block, gt)));
            unsigned shift = 32 * h;
            markup_bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(markup)))
                           << shift;
            white_bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(white))) << shift;
            name_bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(name))) << shift;
        }
        masks.markup[b] = markup_bits;
        masks.solid[b] = ~white_bits;
        masks.name[b] = name_bits;
    }
}

index_kernel best_kernel()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? index_kernel::avx2 : index_kernel::sse2;
}

#elif defined(__SSE2__)

index_kernel best_kernel()
{
    return index_kernel::sse2;
}

#else

index_kernel best_kernel()
{
    return index_kernel::words;
}

#endif

std::atomic<int> Forced_kernel{-1};

} // namespace

index_kernel chosen_index_kernel()
{
    static const index_kernel best = best_kernel();
    int forced = Forced_kernel.load(std::memory_order_relaxed);
    if (forced < 0 || forced > static_cast<int>(best))
    {
        return best;
    }
    return static_cast<index_kernel>(forced);
}

void force_index_kernel(index_kernel kernel)
{
    Forced_kernel.store(static_cast<int>(kernel), std::memory_order_relaxed);
}

void unforce_index_kernel()
{
    Forced_kernel.store(-1, std::memory_order_relaxed);
}

void build_piece(index_kernel kernel, const char* from, size_t count, piece_masks& masks)
{
    size_t blocks = count / 64;
    size_t words = (count + 63) / 64;
    switch (kernel)
    {
#if defined(XML_INDEX_HAS_AVX2)
    case index_kernel::avx2:
        avx2_blocks(from, blocks, masks);
        break;
#endif
#if defined(__SSE2__)
    case index_kernel::sse2:
        for (size_t b = 0; b < blocks; ++b)
        {
            block_bits bits = sse2_block(from + 64 * b);
            masks.markup[b] = bits.markup;
            masks.solid[b] = bits.solid;
            masks.name[b] = bits.name;
        }
        break;
#endif
    default:
        for (size_t b = 0; b < blocks; ++b)
        {
            block_bits bits = words_block(from + 64 * b);
            masks.markup[b] = bits.markup;
            masks.solid[b] = bits.solid;
            masks.name[b] = bits.name;
        }
        break;
    }
    if (words > blocks)
    {
        masks.markup[blocks] = 0;
        masks.solid[blocks] = 0;
        masks.name[blocks] = 0;
        build_tail(from, 64 * blocks, count, masks);
    }
}

// --- the step to the next piece -------------------------------------------------------------------

void structural_index::build_piece_at(const char* p)
{
    size_t piece = static_cast<size_t>(p - begin_) / PIECE_BYTES;
    piece_start_ = begin_ + piece * PIECE_BYTES;
    size_t left = static_cast<size_t>(end_ - piece_start_) + 1; // the terminator too
    piece_length_ = left < PIECE_BYTES ? left : PIECE_BYTES;
    build_piece(kernel_, piece_start_, piece_length_, masks_);
}

char* structural_index::next_set_slow(char* p, mask_of which)
{
    if (p < piece_start_)
    {
        // Behind the piece in hand: the bytes as they are now, one by one.
        if (which == &piece_masks::markup)
        {
            while (*p != '<' && *p != '\0')
            {
                ++p;
            }
        }
        else if (which == &piece_masks::solid)
        {
            while (has(*p, CC_WHITE))
            {
                ++p;
            }
        }
        else
        {
            while (!has(*p, CC_NAME_END))
            {
                ++p;
            }
        }
        return p;
    }
    for (;;)
    {
        size_t at = static_cast<size_t>(p - piece_start_);
        if (at >= piece_length_)
        {
            build_piece_at(p);
            at = static_cast<size_t>(p - piece_start_);
        }
        const uint64_t* mask = masks_.*which;
        size_t word_index = at / 64;
        uint64_t word = mask[word_index] >> (at % 64);
        if (word != 0)
        {
            return p + std::countr_zero(word);
        }
        size_t words = (piece_length_ + 63) / 64;
        for (++word_index; word_index < words; ++word_index)
        {
            if (mask[word_index] != 0)
            {
                return piece_start_ + 64 * word_index + std::countr_zero(mask[word_index]);
            }
        }
        // Nothing in the rest of this piece: the next one (there is one, since the last piece
        // holds the terminator, whose bit every mask has).
        p = piece_start_ + piece_length_;
    }
}

} // namespace fastxml_detail
