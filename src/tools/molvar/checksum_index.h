// Items of a list found by a 64-bit key (a name's checksum, or a slot's number and a checksum)
// in a few instructions, whatever the list's length: an open-addressed table built once, at most
// half full, and for every item the next item of the same key in list order. The lookups of the
// readers and of the checks go through it, one per reference of a table.
#pragma once

#include <cstdint>
#include <vector>

class checksum_index
{
public:
    static constexpr uint32_t NONE = 0xFFFFFFFF;

    // Replaces the index with one of keys[0] to keys[count - 1], item i having keys[i].
    void assign(const uint64_t* keys, uint32_t count);

    // The first item of that key in list order; NONE when there is none.
    uint32_t first(uint64_t key) const
    {
        if (buckets_.empty())
        {
            return NONE;
        }
        for (uint32_t b = place(key);; b = (b + 1) & mask_)
        {
            uint32_t item = buckets_[b];
            if (item == NONE || keys_[item] == key)
            {
                return item;
            }
        }
    }

    // The item after `item` with the same key; NONE after the last.
    uint32_t next(uint32_t item) const { return next_[item]; }

private:
    uint32_t place(uint64_t key) const
    {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
    }

    std::vector<uint64_t> keys_;    // by item
    std::vector<uint32_t> next_;    // by item
    std::vector<uint32_t> buckets_; // the first item of a key, or NONE
    uint32_t mask_ = 0;
    int shift_ = 0;
};

// The key of a name within one slot (`slot` its number in the slot list).
inline uint64_t slot_member_key(uint32_t slot, uint32_t crc)
{
    return uint64_t{slot} << 32 | crc;
}
