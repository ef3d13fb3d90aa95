// The two string hashes of the library, both blind to the case of A-Z.
//
// | function          | text   | answer                                                    |
// |-------------------|--------|-----------------------------------------------------------|
// | string_hash(s, m) | "ab"   | ((97 * 33) ^ 98) % m: 227 for m = 1024; "AB" the same     |
// | string_hash(s, m) | null   | 0                                                         |
// | nocase_hash(s)    | null   | 0xFFFFFFFF                                                |
// | nocase_hash(s)    | ""     | 0                                                         |
#pragma once

#include <cstdint>

// The bucket function of the hash_table family: h = h * 33 ^ lower(byte), answered mod m.
uint32_t string_hash(const char* text, uint32_t m);

// h = rotate_left(h, 6) ^ byte, with A-Z taken as a-z and each byte widened as a signed 8-bit
// value (bytes from 128 up carry 24 set high bits). Used for packfile entry names and by
// string_hash_table.
uint32_t nocase_hash(const char* text);
