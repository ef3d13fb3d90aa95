// The data image: the contiguous block of memory that holds one vehicle's record tree.
//
// The records are the 32-bit records of the target file, so a reference between them cannot be
// a pointer on a 64-bit machine. It is an image_ref<T>: 32 bits that name an item by its image
// position, its distance in bytes from the root record, which is the first byte of the pool that
// holds the image. The target file stores exactly that position.
//
// | image_ref raw value | meaning                                        | written as   |
// |---------------------|------------------------------------------------|--------------|
// | 0                   | null (what a zero-filled record holds)         | 0xFFFFFFFF   |
// | IMAGE_REF_EMPTY     | an array without element (it takes no space)   | 0xFFFFFFFF   |
// | p + 1               | the item at image position p                   | p            |
//
// The image lives in the pool "data" (system/static_pools.h). Allocation follows the image's placement rules:
// arrays with alignment 4, strings packed with the pool's own alignment, a request for no bytes answers the
// pool's zero-space marker and takes nothing. Every allocation answers null when the pool is exhausted; the
// pool has then reported it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr uint32_t IMAGE_REF_NULL = 0;
inline constexpr uint32_t IMAGE_REF_EMPTY = 0xFFFFFFFFu;
inline constexpr uint32_t IMAGE_POSITION_NONE = 0xFFFFFFFFu; // position written for null and empty

// The process-wide image: the first byte of the pool "data".
struct data_image
{
    uint8_t* base = nullptr;
};

extern data_image Data_image;

// Empties the pool "data" and leaves it zero-filled, so every record allocated next starts
// zero-filled and the next allocation is the root, at image position 0.
void data_image_reset();

// private_alloc(bytes, 4) on the pool "data": null when exhausted, the zero-space marker for 0.
void* image_alloc(size_t bytes);

// The bytes of the image so far: how far the pool "data" is used.
size_t image_size();

// True when an answer of image_alloc is the zero-space marker of an empty array.
bool image_is_empty_marker(const void* address);

template <typename T>
struct image_ref
{
    uint32_t raw;

    bool is_null() const { return raw == IMAGE_REF_NULL; }
    bool is_empty() const { return raw == IMAGE_REF_EMPTY; }
    // Designates an item (neither null nor the empty-array marker).
    bool is_item() const { return raw != IMAGE_REF_NULL && raw != IMAGE_REF_EMPTY; }

    // The item, or null for null and for the empty-array marker (which is never followed).
    T* get() const { return is_item() ? reinterpret_cast<T*>(Data_image.base + (raw - 1)) : nullptr; }
    T& operator[](size_t index) const { return get()[index]; }

    // What the target file holds for this reference.
    uint32_t position() const { return is_item() ? raw - 1 : IMAGE_POSITION_NONE; }

    template <typename U>
    image_ref<U> as() const
    {
        return image_ref<U>{raw};
    }
};

// The reference of an address handed out by image_alloc or the image's pool: null for null,
// the empty-array marker for the zero-space marker, the image position otherwise.
uint32_t image_raw_of(const void* address);

template <typename T>
image_ref<T> image_ref_of(const T* address)
{
    return image_ref<T>{image_raw_of(address)};
}

// An array of count elements of T, zero-filled, 4-aligned.
// | case                       | answer            | *out                         |
// |----------------------------|-------------------|------------------------------|
// | count 0                    | true              | the empty-array marker       |
// | allocated                  | true              | the array                    |
// | pool exhausted             | false             | null (the pool reported it)  |
template <typename T>
bool image_alloc_array(size_t count, image_ref<T>* out)
{
    void* block = image_alloc(count * sizeof(T));
    *out = image_ref<T>{image_raw_of(block)};
    return block != nullptr;
}

// Copies a text with its terminator into the image (pool_strdup).
// | text      | answer | *out                                           |
// |-----------|--------|------------------------------------------------|
// | null      | true   | null: an absent text is stored as no string    |
// | copied    | true   | the copy                                       |
// | exhausted | false  | null (the pool reported it)                    |
bool image_strdup(const char* text, image_ref<char>* out);

static_assert(sizeof(image_ref<int>) == 4 && std::is_trivially_copyable_v<image_ref<int>>);
