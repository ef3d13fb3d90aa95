// Expected target bytes, built by hand in either byte order, and a readable diff of two files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// All bits are set, so its bytes are the same in either byte order.
constexpr uint32_t NONE = 0xFFFFFFFF;

// Set big before the first append: each call reads it at that moment, and bytes already written
// are not reordered. The calls return the object itself so that they can be chained.
struct target_bytes
{
    bool big = false;
    std::vector<uint8_t> bytes;

    // 0x11223344 is appended as 44 33 22 11, or as 11 22 33 44 when big is set.
    target_bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
        }
        return *this;
    }
    target_bytes& u16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
        bytes.push_back(static_cast<uint8_t>(big ? v : v >> 8));
        return *this;
    }
    // Goes through u32() so that the float's bits follow the byte order too.
    target_bytes& f32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    target_bytes& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    target_bytes& zeros(size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // The terminating null is included but no padding: "ab" adds three bytes, and pad() would then
    // add one if the text began on a multiple of 4.
    target_bytes& text(const char* s)
    {
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    // Alignment is counted from the start of bytes; a size that is already a multiple of 4 gets
    // nothing.
    target_bytes& pad()
    {
        while (bytes.size() % 4 != 0)
        {
            bytes.push_back(0);
        }
        return *this;
    }
    target_bytes& header() { return u32(0x63767466).u32(2); }
};

// "offset | expected | actual" for every 4-byte word that differs (and the sizes), so a failed
// comparison shows where the files part.
inline std::string target_diff(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual)
{
    // The sizes are written even when nothing differs, so the result is never empty and cannot
    // serve as a test for equality.
    std::string out =
        "sizes " + std::to_string(expected.size()) + " / " + std::to_string(actual.size()) + "\n";
    size_t end = std::max(expected.size(), actual.size());
    int shown = 0;
    // Stops after 24 differing words to keep the message short.
    for (size_t at = 0; at < end && shown < 24; at += 4)
    {
        auto word = [at](const std::vector<uint8_t>& b)
        {
            std::string w;
            for (size_t i = at; i < at + 4; ++i)
            {
                char hex[4];
                // Bytes past the end print as "--", so a missing byte differs from a zero one.
                std::snprintf(hex, sizeof hex, i < b.size() ? "%02x" : "--", i < b.size() ? b[i] : 0);
                w += hex;
            }
            return w;
        };
        std::string e = word(expected), a = word(actual);
        if (e != a)
        {
            out += std::to_string(at) + " | " + e + " | " + a + "\n";
            ++shown;
        }
    }
    return out;
}
