/*
 * Stores texts one after another in a linear pool and, for the table, indexes the copies in
 * fixed-size buckets chosen by a case-blind hash. Adding picks the bucket, finds its first empty
 * entry, copies the text into the pool and points the entry at the copy; looking up scans the same
 * bucket. Entries point into pool memory, so a roll-back or clear drops them before the pool gives
 * up the bytes.
 */
#include "util/string_pool.h"

#include "base/str.h"
#include "base/y_assert.h"
#include "base/y_error.h"
#include "platform/heap.h"
#include "util/string_hashes.h"

#include <cstring>

namespace
{
constexpr const char* SOURCE = "util/string_pool";
} // namespace

// --- string_pool ------------------------------------------------------------------------------

string_pool::string_pool() : y_mempool_base("string_pool") {}

string_pool::string_pool(void* block, size_t block_size, const char* pool_name)
    : y_mempool_base("string_pool")
{
    init(block, block_size, pool_name);
}

void string_pool::init(void* block, size_t block_size, const char* pool_name)
{
    y_mempool_base::init(block, block_size, pool_name != nullptr ? pool_name : "string_pool", 1, 0);
}

bool string_pool::private_restore_to_mark(size_t offset, const char* file, int line)
{
    if (offset != 0 && offset != RESTORE_TO_SAVED_MARK)
    {
        Y_ERROR(SOURCE, "Can't restore to arbitrary point in string pool.");
        return false;
    }
    return y_mempool_base::private_restore_to_mark(offset, file, line);
}

bool string_pool::private_clear(const char* file, int line)
{
    if (!check_changeable())
    {
        return false; // reported by the check
    }
    return y_mempool_base::private_clear(file, line);
}

// --- string_hash_table ------------------------------------------------------------------------

string_hash_table::string_hash_table(size_t pool_size, uint32_t table_buckets, uint32_t entries_per_bucket,
                                     const char* table_name)
{
    void* block = platform::aligned_alloc_block(pool_size, 16);
    // A failed allocation is passed on as a block of size 0, so the pool never counts on bytes it
    // does not have.
    init(block, block != nullptr ? pool_size : 0, table_name);
    owns_memory = true;
    buckets = static_cast<string_hash_entry**>(platform::aligned_alloc_block(
        sizeof(string_hash_entry*) * table_buckets, alignof(string_hash_entry*)));
    if (buckets == nullptr)
    {
        // bucket_count is still 0 here, which makes add and find answer at once and keeps every
        // bucket loop from running.
        return;
    }
    bucket_count = table_buckets;
    bucket_size = entries_per_bucket;
    for (uint32_t b = 0; b < bucket_count; ++b)
    {
        buckets[b] = static_cast<string_hash_entry*>(platform::aligned_alloc_block(
            sizeof(string_hash_entry) * bucket_size, alignof(string_hash_entry)));
        if (buckets[b] == nullptr)
        {
            bucket_size = 0; // no bucket can take an entry now; the table holds nothing
        }
    }
    empty_buckets();
}

string_hash_table::~string_hash_table()
{
    if (!owns_memory)
    {
        return;
    }
    platform::aligned_free_block(base);
    for (uint32_t b = 0; buckets != nullptr && b < bucket_count; ++b)
    {
        platform::aligned_free_block(buckets[b]);
    }
    platform::aligned_free_block(buckets);
}

uint32_t string_hash_table::bucket_of(const char* text) const
{
    // Only the low 16 bits of the hash count: "ab" hashes to 6178, which is bucket 34 of 64.
    // Callers rule out a bucket_count of 0 first.
    return (nocase_hash(text) & 0xFFFFu) % bucket_count;
}

void string_hash_table::empty_buckets()
{
    for (uint32_t b = 0; b < bucket_count; ++b)
    {
        for (uint32_t e = 0; buckets[b] != nullptr && e < bucket_size; ++e)
        {
            buckets[b][e] = {nullptr, STRING_HASH_NO_ID};
        }
    }
}

const char* string_hash_table::add(const char* text, uint16_t id)
{
    if (text == nullptr || text[0] == '\0' || bucket_count == 0)
    {
        return nullptr;
    }
    string_hash_entry* bucket = buckets[bucket_of(text)];
    uint32_t slot = 0;
    // Entries fill from the front without gaps, so the first empty one ends the search here and in
    // find. A full bucket is refused before the pool is touched.
    while (slot < bucket_size && bucket[slot].text != nullptr)
    {
        ++slot;
    }
    if (slot == bucket_size)
    {
        return nullptr;
    }
    // Texts start at even offsets, which is how a roll-back walks them.
    size_t bytes = std::strlen(text) + 1;
    // After "ab" at offset 0, used is 3; one padding byte moves the next text to 4.
    if ((used & 1) != 0 && !private_alloc(1, 1))
    {
        return nullptr; // reported by the pool
    }
    auto* copy = static_cast<char*>(private_alloc(bytes, 1));
    if (copy == nullptr)
    {
        return nullptr; // reported by the pool
    }
    std::memcpy(copy, text, bytes);
    // Duplicates are not looked for: a text added twice takes two entries, and find answers the id
    // of the earlier one.
    bucket[slot] = {copy, id};
    return copy;
}

uint16_t string_hash_table::find(const char* text) const
{
    if (text == nullptr || bucket_count == 0)
    {
        return STRING_HASH_NO_ID;
    }
    const string_hash_entry* bucket = buckets[bucket_of(text)];
    for (uint32_t e = 0; e < bucket_size && bucket[e].text != nullptr; ++e)
    {
        if (str_equal_nocase(bucket[e].text, text))
        {
            return bucket[e].id;
        }
    }
    return STRING_HASH_NO_ID;
}

void string_hash_table::forget_texts_from(size_t offset)
{
    // The mark can be odd when it was set right after a text; 3 becomes 4, where the next text
    // starts.
    size_t at = offset + (offset & 1);
    while (at < used)
    {
        const char* str = base + at;
        // add refuses empty texts, so a zero byte here means the walk has lost step with the
        // stored texts.
        Y_ASSERT_AT((str != nullptr) && (str[0] != '\0'), SOURCE, "(str != NULL) && (str[0] != '\\0')");
        string_hash_entry* bucket = buckets[bucket_of(str)];
        bool found = false;
        for (uint32_t e = 0; e < bucket_size; ++e)
        {
            // Compares addresses, not characters, so an equal text from before the mark keeps its
            // entry. Once one matches, the rest of the bucket goes too: those entries were added
            // later and also lie past the mark.
            found = found || bucket[e].text == str;
            if (found)
            {
                bucket[e] = {nullptr, STRING_HASH_NO_ID};
            }
        }
        at += std::strlen(str) + 1;
        // "ab" at 4 ends at 7, so the next text is at 8.
        at += at & 1;
    }
}

bool string_hash_table::private_restore_to_mark(size_t offset, const char* file, int line)
{
    if (offset != 0 && offset != RESTORE_TO_SAVED_MARK)
    {
        Y_ERROR(SOURCE, "Can't restore to arbitrary point in string hash table.");
        return false;
    }
    // Checked before the buckets change, so that a refused roll-back leaves entries and pool in
    // agreement.
    if (!check_changeable())
    {
        return false; // reported by the check
    }
    if (offset == 0)
    {
        empty_buckets();
    }
    else if (bucket_count != 0)
    {
        // Must come before the pool's own roll-back: the walk reads the texts up to the old value
        // of used.
        forget_texts_from(mark);
    }
    return y_mempool_base::private_restore_to_mark(offset, file, line);
}

bool string_hash_table::private_clear(const char* file, int line)
{
    if (!check_changeable())
    {
        return false; // reported by the check
    }
    empty_buckets();
    return y_mempool_base::private_clear(file, line);
}
