/*
 * Converts float gradient colours to bar pixels: BarChannelByte clamps and truncates, BarPixel
 * orders the bytes for the supplier's layout, and FillBarImage evaluates one row and copies it
 * down.
 */
#include "gradient/editor_bar.h"

#include <cstring>

uint8_t BarChannelByte(float channel) {
    const float scaled = channel * 255.0f;
    // Colours outside 0..1 are legal in a stop; the bar shows them at the nearest end.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    // Truncation, not rounding: 0.5 gives 127.5 and so 127, while 1.0 is caught above as 255.
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

std::array<uint8_t, 4> BarPixel(const float* rgb, DRAWBOT_PixelLayout layout) {
    const uint8_t r = BarChannelByte(rgb[0]);
    const uint8_t g = BarChannelByte(rgb[1]);
    const uint8_t b = BarChannelByte(rgb[2]);
    if (layout == kDRAWBOT_PixelLayout_32RGB) {
        return {255, r, g, b};
    }
    return {b, g, r, 255};
}

void FillBarImage(const Gradient& gradient, int32_t width, int32_t height,
                  DRAWBOT_PixelLayout layout, uint8_t* pixels) {
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    for (int32_t i = 0; i < width; ++i) {
        float rgba[4];
        // i / width never reaches 1: with width 4 the columns sample 0, 0.25, 0.5 and 0.75.
        EvaluateGradient(gradient, rgba, static_cast<float>(i) / static_cast<float>(width));
        const std::array<uint8_t, 4> pixel = BarPixel(rgba, layout);
        std::memcpy(pixels + static_cast<size_t>(i) * 4, pixel.data(), pixel.size());
    }
    // Row 0 is the template, and each later row is a copy of it, so the gradient is evaluated only
    // width times.
    for (int32_t row = 1; row < height; ++row) {
        std::memcpy(pixels + static_cast<size_t>(row) * row_bytes, pixels, row_bytes);
    }
}
