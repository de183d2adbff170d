// The vertex format of the renderer's two quads: four vertices of five floats, drawn as one
// triangle strip in stored order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct QuadVertex {
    float x, y, z;  // position in frame pixels; z is always 0
    float u, v;     // texture coordinate
};
static_assert(sizeof(QuadVertex) == 20 && offsetof(QuadVertex, u) == 12);

inline constexpr std::int32_t QuadVertexCount = 4;
using QuadVertices = std::array<QuadVertex, QuadVertexCount>;
static_assert(sizeof(QuadVertices) == 80);

// Corners (0, 0), (W, 0), (0, H), (W, H) with texture coordinates u from uA to uB and v from
// vA to vB; row 0 of the frame is vA.
inline QuadVertices FrameQuad(std::int32_t width, std::int32_t height, float uA, float uB, float vA,
                              float vB) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {QuadVertex{0, 0, 0, uA, vA}, QuadVertex{w, 0, 0, uB, vA}, QuadVertex{0, h, 0, uA, vB},
            QuadVertex{w, h, 0, uB, vB}};
}
