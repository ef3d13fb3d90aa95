// Sample data for the compression stream tests: text that compresses well and noise that
// does not, in any length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> sample_text(size_t size)
{
    static const std::string words =
        "the quick brown fox jumps over the lazy dog while the vehicle variant table "
        "lists wheels, paint, grime and underglow for every slot ";
    std::vector<uint8_t> data(size);
    uint32_t seed = 7;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        // Mostly the word list, with a changed byte now and then so matches vary in length.
        data[i] = (seed >> 24) < 8 ? static_cast<uint8_t>('A' + (seed >> 16) % 26)
                                   : static_cast<uint8_t>(words[i % words.size()]);
    }
    return data;
}

inline std::vector<uint8_t> sample_noise(size_t size)
{
    std::vector<uint8_t> data(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        data[i] = static_cast<uint8_t>(state >> 32);
    }
    return data;
}
