// The target platform and byte order: the one place where numbers get their byte order.
#include "cfile/cfile.h"

#include <cstring>

namespace
{

int32_t Target_platform = 0;
bool Target_swap = false;

// Little-endian by platform number: "pc", "ps2", "ps3", "xbox", "xbox2".
constexpr bool Platform_little_endian[] = {true, true, false, true, false};

bool little_endian(int32_t platform)
{
    // A number outside the table is treated like "pc" rather than read past the table.
    if (platform < 0 || platform >= static_cast<int32_t>(sizeof(Platform_little_endian)))
    {
        return true;
    }
    return Platform_little_endian[platform];
}

void reverse(unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count / 2; ++i)
    {
        unsigned char keep = bytes[i];
        bytes[i] = bytes[count - 1 - i];
        bytes[count - 1 - i] = keep;
    }
}

} // namespace

bool cf_platform_swaps(int32_t platform)
{
    return little_endian(platform) != little_endian(0);
}

void cf_set_target_platform(int32_t platform)
{
    Target_platform = platform;
    Target_swap = cf_platform_swaps(platform);
}

int32_t cf_get_target_platform()
{
    return Target_platform;
}

bool cf_target_swaps()
{
    return Target_swap;
}

void cf_swap_u16(void* value)
{
    if (Target_swap)
    {
        reverse(static_cast<unsigned char*>(value), 2);
    }
}

void cf_swap_u32(void* value)
{
    if (Target_swap)
    {
        reverse(static_cast<unsigned char*>(value), 4);
    }
}

void cf_swap_float(void* value)
{
    cf_swap_u32(value);
}

void cf_swap_vector4(void* values)
{
    unsigned char* bytes = static_cast<unsigned char*>(values);
    for (int i = 0; i < 4; ++i)
    {
        cf_swap_u32(bytes + 4 * i);
    }
}
