// Fixed-capacity chained hash sets (and maps) of keys, with as many buckets as entries.
//
// All N entries start on a free chain in index order; insert takes the head of the free chain
// and puts the entry at the front of its bucket's chain, so the newest of two keys in a bucket
// is found first. Entries are never removed one by one: reset empties the table.
//
// | operation              | answers                                                         |
// |------------------------|-----------------------------------------------------------------|
// | find(key[, bucket])    | the entry whose key equals key, or NONE                         |
// | insert_entry(key)      | the new entry; NONE for a key already present or a full table   |
// | insert(key)            | the same as a bool (the virtual form)                           |
// | insert_with_data(k, d) | insert, then d stored beside the key                            |
// | write(file)            | true when the whole state went out through the file operations  |
//
// Nothing is reported: a refused insert is an answer.
//
// write() puts out a leading 4-byte word (always 0: the object's first word carries no meaning
// in a file), then free_head, heads, next and keys, each element in its own width (pointers as
// 32-bit values, as the tools that read these files expect), byte-swapped when the file layer
// writes big-endian data; the data tables pad the position to a multiple of 4 and add the data.
#pragma once

#include "util/string_hashes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// How tables reach the file layer, which sits above them: the file layer registers these at
// start-up. Without them write() answers false.
struct hash_table_file_ops
{
    uint32_t (*write)(void* file, const void* data, uint32_t bytes); // answers bytes written
    uint32_t (*tell)(void* file);                                    // the file position
    bool (*big_endian)();                                            // the target swaps
};
void hash_table_set_file_ops(const hash_table_file_ops* ops);
const hash_table_file_ops* hash_table_get_file_ops();

namespace hash_table_detail
{

// Writes count elements in their file form; answers the bytes written.
template <typename T>
uint64_t write_elements(const hash_table_file_ops& ops, void* file, const T* values, size_t count)
{
    using file_type = std::conditional_t<std::is_pointer_v<T>, uint32_t, T>;
    static_assert(std::is_trivially_copyable_v<file_type>);
    constexpr size_t CHUNK = 1024;
    unsigned char buffer[CHUNK * sizeof(file_type)];
    bool swap = ops.big_endian != nullptr && ops.big_endian();
    uint64_t written = 0;
    for (size_t done = 0; done < count;)
    {
        size_t n = count - done < CHUNK ? count - done : CHUNK;
        for (size_t i = 0; i < n; ++i)
        {
            file_type value;
            if constexpr (std::is_pointer_v<T>)
            {
                value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(values[done + i]));
            }
            else
            {
                value = values[done + i];
            }
            unsigned char* out = buffer + i * sizeof(file_type);
            std::memcpy(out, &value, sizeof(file_type));
            for (size_t b = 0; swap && b < sizeof(file_type) / 2; ++b)
            {
                unsigned char keep = out[b];
                out[b] = out[sizeof(file_type) - 1 - b];
                out[sizeof(file_type) - 1 - b] = keep;
            }
        }
        written += ops.write(file, buffer, static_cast<uint32_t>(n * sizeof(file_type)));
        done += n;
    }
    return written;
}

template <typename T>
constexpr uint64_t file_width()
{
    return std::is_pointer_v<T> ? 4 : sizeof(T);
}

} // namespace hash_table_detail

template <typename Key, uint32_t (*Hash)(Key, uint32_t), uint32_t N, typename I>
class hash_table
{
public:
    static_assert(std::is_unsigned_v<I>);
    static constexpr I NONE = static_cast<I>(~static_cast<I>(0));
    static_assert(N > 0 && N <= NONE, "the index type must hold every entry and NONE");

    hash_table() { reset(); }
    hash_table(const hash_table&) = delete;
    hash_table& operator=(const hash_table&) = delete;

    // --- virtual operations, in order ------------------------------------------------------
    // Plain tables compare keys as they are (addresses, for pointers).
    virtual bool equals(Key a, Key b) { return a == b; }
    virtual ~hash_table() = default;
    virtual bool insert(Key key) { return insert_entry(key) != NONE; }
    virtual bool write(void* file)
    {
        const hash_table_file_ops* ops = hash_table_get_file_ops();
        return ops != nullptr && write_state(*ops, file) == state_bytes();
    }

    void reset()
    {
        free_head = 0;
        for (uint32_t i = 0; i < N; ++i)
        {
            heads[i] = NONE;
            next[i] = static_cast<I>(i + 1);
            keys[i] = Key{};
        }
        next[N - 1] = NONE;
    }

    I find(Key key, uint32_t bucket)
    {
        for (I e = heads[bucket]; e != NONE; e = next[e])
        {
            if (equals(keys[e], key))
            {
                return e;
            }
        }
        return NONE;
    }
    I find(Key key) { return find(key, Hash(key, N)); }

    I insert_entry(Key key)
    {
        uint32_t bucket = Hash(key, N);
        if (find(key, bucket) != NONE)
        {
            return NONE;
        }
        I e = free_head;
        if (e == NONE)
        {
            return NONE;
        }
        free_head = next[e];
        keys[e] = key;
        next[e] = heads[bucket];
        heads[bucket] = e;
        return e;
    }

    // --- fields, in order ------------------------------------------------------------------
    I free_head;
    I heads[N];
    I next[N];
    Key keys[N];

protected:
    static constexpr uint64_t state_bytes()
    {
        return 4 + hash_table_detail::file_width<I>() * (1 + 2 * static_cast<uint64_t>(N)) +
               hash_table_detail::file_width<Key>() * N;
    }

    uint64_t write_state(const hash_table_file_ops& ops, void* file)
    {
        using hash_table_detail::write_elements;
        uint32_t leading = 0;
        uint64_t written = write_elements(ops, file, &leading, 1);
        written += write_elements(ops, file, &free_head, 1);
        written += write_elements(ops, file, heads, N);
        written += write_elements(ops, file, next, N);
        written += write_elements(ops, file, keys, N);
        return written;
    }
};

template <typename Key, typename Data, uint32_t (*Hash)(Key, uint32_t), uint32_t N, typename I>
class data_hash_table : public hash_table<Key, Hash, N, I>
{
    using base = hash_table<Key, Hash, N, I>;

public:
    bool write(void* file) override
    {
        const hash_table_file_ops* ops = hash_table_get_file_ops();
        if (ops == nullptr)
        {
            return false;
        }
        uint64_t written = this->write_state(*ops, file);
        uint64_t expected = base::state_bytes();
        uint32_t position = ops->tell != nullptr ? ops->tell(file) : static_cast<uint32_t>(written);
        static const unsigned char zeros[4] = {};
        uint32_t pad = (4 - position % 4) % 4;
        if (pad != 0)
        {
            written += ops->write(file, zeros, pad);
            expected += pad;
        }
        written += hash_table_detail::write_elements(*ops, file, data, N);
        return written == expected + hash_table_detail::file_width<Data>() * N;
    }

    virtual bool insert_with_data(Key key, Data value)
    {
        I e = this->insert_entry(key);
        if (e == base::NONE)
        {
            return false;
        }
        data[e] = value;
        return true;
    }

    Data data[N] = {};
};

// String keys, bucketed by string_hash; keys are the same when they are the same address or
// equal with A-Z and a-z taken as one.
template <typename Data, uint32_t N, typename I>
class str_data_hash_table_cached : public data_hash_table<const char*, Data, string_hash, N, I>
{
public:
    bool equals(const char* a, const char* b) override;
};

bool hash_table_keys_equal_nocase(const char* a, const char* b);

template <typename Data, uint32_t N, typename I>
bool str_data_hash_table_cached<Data, N, I>::equals(const char* a, const char* b)
{
    return a == b || hash_table_keys_equal_nocase(a, b);
}
