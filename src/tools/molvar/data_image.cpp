/*
 * Hands out memory from data_pool for one vehicle's records and turns addresses there into 32-bit
 * references, which needs data_image_reset to have run first, because it sets the base that
 * image_raw_of measures from.
 */
#include "data_image.h"

#include "base/y_assert.h"
#include "memory/mempool.h"
#include "system/static_pools.h"

data_image Data_image;

void data_image_reset()
{
    data_pool_clear_zeroed();
    Data_image.base = static_cast<uint8_t*>(data_pool.private_get_base());
}

void* image_alloc(size_t bytes)
{
    return data_pool.private_alloc(bytes, 4, nullptr, 0);
}

size_t image_size()
{
    return data_pool.private_get_space_used();
}

bool image_is_empty_marker(const void* address)
{
    return address == ZERO_SIZE_ALLOC;
}

uint32_t image_raw_of(const void* address)
{
    if (address == nullptr)
    {
        return IMAGE_REF_NULL;
    }
    if (image_is_empty_marker(address))
    {
        return IMAGE_REF_EMPTY;
    }
    const uint8_t* byte = static_cast<const uint8_t*>(address);
    Y_ASSERT(byte >= Data_image.base && byte < Data_image.base + DATA_POOL_SIZE);
    // The added 1 keeps the root apart from null: the address base gives 1, and base + 16 gives
    // 17.
    return static_cast<uint32_t>(byte - Data_image.base) + 1;
}

bool image_strdup(const char* text, image_ref<char>* out)
{
    if (text == nullptr)
    {
        *out = image_ref<char>{IMAGE_REF_NULL};
        return true;
    }
    char* copy = pool_strdup(text, &data_pool);
    *out = image_ref<char>{image_raw_of(copy)};
    return copy != nullptr;
}
