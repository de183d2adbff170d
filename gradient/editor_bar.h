// The gradient bar's image: one gradient evaluation per column, copied down every row.
#pragma once

#include <array>
#include <cstdint>

#include "gradient/gradient.h"
#include "sdk/DrawbotSuite.h"

// One colour channel as a byte: channel x 255 truncated, held to 0..255 (NaN gives 0).
uint8_t BarChannelByte(float channel);

// A pixel's four bytes in memory order: 255, R, G, B for 32RGB; B, G, R, 255 for 32BGR.
std::array<uint8_t, 4> BarPixel(const float* rgb, DRAWBOT_PixelLayout layout);

// Fills `pixels` (width x height x 4 bytes, rows without gaps): column i shows the gradient at
// i / width. Only r, g and b are shown.
void FillBarImage(const Gradient& gradient, int32_t width, int32_t height,
                  DRAWBOT_PixelLayout layout, uint8_t* pixels);
