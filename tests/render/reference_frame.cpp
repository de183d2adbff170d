/*
 * Works out on the CPU what a rendered frame should contain. A colour function is sampled at twice
 * the frame's resolution over the frame's part of the layer, and each sample is stored
 * premultiplied. Each output pixel is the five-tap average of clamped 2x2 corner means that the
 * reduction pass computes, and it is then unpremultiplied, with pixels whose alpha is below 0.01
 * zeroed. GradientTableSample mirrors a linearly filtered lookup into a 2048-entry gradient table,
 * and FluidHeightComplexity1 gives one closed-form height.
 */
#include "tests/render/reference_frame.h"

#include <algorithm>
#include <cmath>

namespace render_test {

std::vector<Rgba> ExpectedFrame(const FrameGeometry& g, const ShaderColour& colour) {
    const int fineWidth = 2 * g.width;
    const int fineHeight = 2 * g.height;
    // The frame covers u from uA to uB in layer-normalised units: with originX 50, width 100 and
    // layerWidth 200, that is 0.25 to 0.75.
    const float uA = static_cast<float>(g.originX) / g.layerWidth;
    const float uB = static_cast<float>(g.width + g.originX) / g.layerWidth;
    const float vA = static_cast<float>(g.originY) / g.layerHeight;
    const float vB = static_cast<float>(g.height + g.originY) / g.layerHeight;
    std::vector<Rgba> fine(static_cast<size_t>(fineWidth * fineHeight));
    for (int y = 0; y < fineHeight; ++y) {
        for (int x = 0; x < fineWidth; ++x) {
            // Samples sit at fine-texel centres, x + 0.5 of fineWidth steps across the span.
            const float u = uA + (uB - uA) * (static_cast<float>(x) + 0.5f) / fineWidth;
            const float v = vA + (vB - vA) * (static_cast<float>(y) + 0.5f) / fineHeight;
            Rgba c = colour(u, v);
            // Blending over the cleared target stores premultiplied colour.
            c = {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]};
            fine[static_cast<size_t>(y * fineWidth + x)] = c;
        }
    }
    const auto cornerMean = [&](int cx, int cy) {
        Rgba sum{};
        for (const int y : {cy - 1, cy}) {
            for (const int x : {cx - 1, cx}) {
                const Rgba& t =
                    fine[static_cast<size_t>(std::clamp(y, 0, fineHeight - 1) * fineWidth +
                                             std::clamp(x, 0, fineWidth - 1))];
                for (size_t c = 0; c < 4; ++c) {
                    sum[c] += t[c] / 4.0f;
                }
            }
        }
        return sum;
    };
    std::vector<Rgba> frame;
    for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
            Rgba sum{};
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                const Rgba tap = cornerMean(2 * x + 1 + dx, 2 * y + 1 + dy);
                for (size_t c = 0; c < 4; ++c) {
                    sum[c] += tap[c] / 5.0f;
                }
            }
            // Alpha below 0.01 is treated as empty, which also avoids dividing by an alpha close
            // to zero.
            if (sum[3] < 0.01f) {
                sum = {0, 0, 0, 0};
            } else {
                sum = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3]};
            }
            frame.push_back(sum);
        }
    }
    return frame;
}

Rgba GradientTableSample(const Gradient& gradient, float g) {
    const auto texel = [&](int i) {
        Rgba c{};
        i = std::clamp(i, 0, 2047);
        // Entry i evaluates the gradient at i / 2047, so the first and last entries are the
        // gradient's exact ends.
        EvaluateGradient(gradient, c.data(), static_cast<float>(i) / 2047.0f);
        return c;
    };
    // Entry centres sit at (i + 0.5) / 2048. For g = 0.5, t = 1023.5 gives the midpoint of entries
    // 1023 and 1024; for g = 0, t = -0.5 and both neighbours clamp to entry 0.
    const float t = g * 2048.0f - 0.5f;
    const float i0 = std::floor(t);
    const float f = t - i0;
    const Rgba a = texel(static_cast<int>(i0));
    const Rgba b = texel(static_cast<int>(i0) + 1);
    Rgba c{};
    for (size_t k = 0; k < 4; ++k) {
        c[k] = a[k] + (b[k] - a[k]) * f;
    }
    return c;
}

float FluidHeightComplexity1(float u, float v) {
    // Each sine lies in -1 to 1, so halving the product and adding 0.5 keeps the height within 0
    // to 1.
    return std::sin(1.6f * u) * std::sin(1.6f * v) / 2.0f + 0.5f;
}

}  // namespace render_test
