// Colors of the tables (sRGB bytes) as the linear values the game's shaders take.
//
// The arithmetic is fixed to the last bit, because the values land in the target file: every
// step is done in double precision with the single-precision values of the constants, and
// rounded to single precision where noted.
#pragma once

#include <cstdint>

// v = b / 255 (rounded to single); above 0.03928: ((v + 0.055) / 1.055 rounded to single) to
// the power 2.4, else v / 12.92; the result rounded to single. 0 gives 0.0, 255 gives 1.0.
float srgb_to_linear(uint8_t channel);

// The three color channels through srgb_to_linear; alpha only divided by 255 (not linearized).
void color_to_linear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float out[4]);
