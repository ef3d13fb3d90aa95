// 32-bit checksums of texts, used wherever a name is stored or compared by value.
//
// All forms are the reflected CRC-32 update (polynomial 0xEDB88320) without the usual final
// complement, started from the caller's value, so checksums can be chained over several texts:
//
// | text          | answer                                                     |
// |---------------|------------------------------------------------------------|
// | null          | 0, whatever the initial value                              |
// | empty         | the initial value                                          |
// | other         | the update over its bytes up to the terminating zero       |
//
// The _n forms stop after max_length bytes (0 takes none; 0xFFFFFFFF means no limit). The
// _lower forms fold A-Z to a-z before each byte; bytes from 128 up are never folded.
#pragma once

#include <array>
#include <cstdint>

// Entry i is what eight reflected shift steps of the polynomial make of i.
extern const std::array<uint32_t, 256> Crc_table;

// max_length meaning "the whole text".
constexpr uint32_t CRC_NO_LIMIT = 0xFFFFFFFFu;

uint32_t crc_str_lower(const char* text, uint32_t initial);
uint32_t crc_str_n(const char* text, uint32_t initial, uint32_t max_length);
uint32_t crc_str_lower_n(const char* text, uint32_t initial, uint32_t max_length);
