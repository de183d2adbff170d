/*
 * Converts pixels between the host's three depths through straight float ARGB. A load reads one
 * pixel at its format and scales it to 0..1, a store clamps, scales and rounds it into the target
 * format, and WorldAtDepth runs the two over every pixel into a new world of the same size and
 * origin.
 */
#include "host/world_depth.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

template <class T>
T Quantised(float v, float full) {
    // Clamps before scaling and rounds to nearest: 0.5 at 8 bits is 127.5, stored as 128; 1.2 at
    // 16 bits clamps to 32768.
    return static_cast<T>(std::lround(std::clamp(v, 0.0f, 1.0f) * full));
}

template <class Pixel>
const Pixel& PixelAt(const PF_EffectWorld& world, A_long x, A_long y) {
    // Steps by rowbytes, so rows may be padded beyond width pixels.
    const auto* row = static_cast<const std::uint8_t*>(world.data) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(world.rowbytes);
    return reinterpret_cast<const Pixel*>(row)[x];
}

PF_PixelFloat LoadPixel(const PF_EffectWorld& world, PF_PixelFormat format, A_long x, A_long y) {
    switch (format) {
        case PF_PixelFormat_ARGB32: {
            const PF_Pixel8& p = PixelAt<PF_Pixel8>(world, x, y);
            return {p.alpha / 255.0f, p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
        }
        case PF_PixelFormat_ARGB64: {
            const PF_Pixel16& p = PixelAt<PF_Pixel16>(world, x, y);
            // The inverse of the 16-bit store: 32768 loads as 1.0, 16384 as 0.5.
            return {p.alpha / 32768.0f, p.red / 32768.0f, p.green / 32768.0f, p.blue / 32768.0f};
        }
        default:
            // Any other format is read as float, unscaled.
            return PixelAt<PF_PixelFloat>(world, x, y);
    }
}

}  // namespace

void StorePixel(RenderWorld& world, A_long x, A_long y, const PF_PixelFloat& c) {
    switch (world.Format()) {
        case PF_PixelFormat_ARGB32:
            world.At<PF_Pixel8>(x, y) = {
                Quantised<A_u_char>(c.alpha, 255), Quantised<A_u_char>(c.red, 255),
                Quantised<A_u_char>(c.green, 255), Quantised<A_u_char>(c.blue, 255)};
            break;
        case PF_PixelFormat_ARGB64:
            world.At<PF_Pixel16>(x, y) = {
                Quantised<A_u_short>(c.alpha, 32768), Quantised<A_u_short>(c.red, 32768),
                Quantised<A_u_short>(c.green, 32768), Quantised<A_u_short>(c.blue, 32768)};
            break;
        default:
            // Float is stored as given, not clamped, so values outside 0..1 survive.
            world.At<PF_PixelFloat>(x, y) = c;
            break;
    }
}

std::unique_ptr<RenderWorld> WorldAtDepth(const PF_EffectWorld& world, PF_PixelFormat from,
                                          PF_PixelFormat to) {
    auto copy = std::make_unique<RenderWorld>(world.width, world.height, to, 0, world.origin_x,
                                              world.origin_y);
    for (A_long y = 0; y < world.height; ++y) {
        for (A_long x = 0; x < world.width; ++x) {
            // From 8 to 16 bits, 128 loads as 0.50196 and stores as 16448.
            StorePixel(*copy, x, y, LoadPixel(world, from, x, y));
        }
    }
    return copy;
}

}  // namespace host
