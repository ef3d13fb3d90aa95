// String pools: linear pools (alignment 1) for texts that are only ever rolled back wholesale,
// and string_hash_table, a string pool that also indexes its texts by nocase_hash.
//
// | operation                          | string_pool                 | string_hash_table          |
// |------------------------------------|-----------------------------|----------------------------|
// | private_restore_to_mark(0)         | empties the pool            | empties pool and buckets   |
// | private_restore_to_mark(all-ones)  | back to the saved mark      | back to the mark; the      |
// |                                    |                             | texts past it leave their  |
// |                                    |                             | buckets                    |
// | private_restore_to_mark(other)     | refused with its report     | refused with its report    |
// | private_clear()                    | the check, then the pool's  | the same, buckets emptied  |
// |                                    | clear                       |                            |
#pragma once

#include "memory/mempool.h"

class string_pool : public y_mempool_base
{
public:
    string_pool();
    // A null name is "string_pool".
    string_pool(void* block, size_t block_size, const char* pool_name);
    ~string_pool() override = default;

    using y_mempool_base::init;
    // Set-up over a caller-supplied block: flags 0, alignment 1, cursor, mark and high water 0.
    void init(void* block, size_t block_size, const char* pool_name);

    bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) override;
    bool private_clear(const char* file = nullptr, int line = 0) override;
    bool private_is_valid() override { return true; }
};

// One bucket entry: a text in the pool and its id; empty entries hold null and 0xFFFF.
struct string_hash_entry
{
    const char* text;
    uint16_t id;
};
constexpr uint16_t STRING_HASH_NO_ID = 0xFFFF;

class string_hash_table : public string_pool
{
public:
    // Owns its memory: a pool block of pool_size bytes and bucket_count buckets of bucket_size
    // entries, from the run-time heap. Without that memory the table holds nothing.
    string_hash_table(size_t pool_size, uint32_t bucket_count, uint32_t bucket_size, const char* table_name);
    ~string_hash_table() override;
    string_hash_table(const string_hash_table&) = delete;
    string_hash_table& operator=(const string_hash_table&) = delete;

    // Copies a non-empty text into the pool (at an even offset) and enters it with its id.
    // Null when the text is empty, its bucket is full or the pool has no room (reported).
    const char* add(const char* text, uint16_t id);
    // The id of the first entered text equal to text (ignoring case); STRING_HASH_NO_ID if none.
    uint16_t find(const char* text) const;

    bool private_restore_to_mark(size_t offset, const char* file = nullptr, int line = 0) override;
    bool private_clear(const char* file = nullptr, int line = 0) override;

    // --- fields, in order ------------------------------------------------------------------
    bool owns_memory = false;
    uint32_t bucket_count = 0;
    string_hash_entry** buckets = nullptr;
    uint32_t bucket_size = 0;

private:
    uint32_t bucket_of(const char* text) const;
    void empty_buckets();
    void forget_texts_from(size_t offset);
};
