// What a frame should hold, worked out on the CPU the way the renderer draws it: the noise
// shader's straight colour at the centres of a twice-as-fine grid in layer-normalised
// coordinates, premultiplied, reduced by the five-tap filter and divided by alpha again.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "gradient/gradient.h"

namespace render_test {

using Rgba = std::array<float, 4>;  // red, green, blue, alpha

struct FrameGeometry {
    int width = 0;
    int height = 0;
    int originX = 0;
    int originY = 0;
    float layerWidth = 0;  // the layer's size at the frame's downsampling
    float layerHeight = 0;
};

// Straight colour and alpha of the noise shader at layer coordinates (u, v).
using ShaderColour = std::function<Rgba(float u, float v)>;

// The frame, row 0 first (the top row in memory), straight colour; alpha below 0.01 gives 0.
std::vector<Rgba> ExpectedFrame(const FrameGeometry& geometry, const ShaderColour& colour);

// The colour a 2048-texel gradient table gives at position g, linearly filtered and clamped.
Rgba GradientTableSample(const Gradient& gradient, float g);

// The Fluid noise at complexity 1 with unit scale and no offset: the height at (u, v).
float FluidHeightComplexity1(float u, float v);

}  // namespace render_test
