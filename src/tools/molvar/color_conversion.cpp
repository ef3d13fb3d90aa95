/*
 * Converts sRGB bytes to linear floats: color channels follow a straight line near black and a
 * power curve above it, while alpha is only scaled.
 */
#include "color_conversion.h"

#include <cmath>

namespace
{

// The constants as the single-precision values they were written as, widened to double.
constexpr double LINEAR_LIMIT = static_cast<double>(0.03928f);
constexpr double LINEAR_SLOPE = static_cast<double>(12.92f);
constexpr double OFFSET = static_cast<double>(0.055f);
constexpr double SCALE = static_cast<double>(1.055f);
constexpr double GAMMA = static_cast<double>(2.4f);

} // namespace

float srgb_to_linear(uint8_t channel)
{
    float v = static_cast<float>(channel / 255.0);
    // Bytes 0 to 10 take the straight part: 10 / 255 is about 0.0392 and gives 0.00304, while 11 /
    // 255 is about 0.0431 and takes the power.
    if (static_cast<double>(v) > LINEAR_LIMIT)
    {
        float x = static_cast<float>((static_cast<double>(v) + OFFSET) / SCALE);
        return static_cast<float>(std::pow(static_cast<double>(x), GAMMA));
    }
    return static_cast<float>(static_cast<double>(v) / LINEAR_SLOPE);
}

void color_to_linear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float out[4])
{
    out[0] = srgb_to_linear(red);
    out[1] = srgb_to_linear(green);
    out[2] = srgb_to_linear(blue);
    out[3] = static_cast<float>(alpha / 255.0);
}
