// Helpers that every pass shares: 4 x 4 matrix products, the model-view-projection of a
// frame, binding a texture to a sampler, drawing a quad and the blend modes.
#pragma once

#include <glbinding/gl/types.h>

#include <array>
#include <cstdint>

// Column-major: the element of row r and column c is value 4c + r.
using Mat4 = std::array<float, 16>;
using Vec4 = std::array<float, 4>;

// Component i = M[i]*v.x + M[4+i]*v.y + M[8+i]*v.z + M[12+i]*v.w, summed in that order.
Vec4 MulMat4Vec4(const Mat4& m, const Vec4& v);
// A x B: column c of the result is A times column c of B.
Mat4 MulMat4(const Mat4& a, const Mat4& b);

// translate(-1, -1, 0) x scale(2/W, 2/H, 1): the frame's 0..W x 0..H onto clip space -1..1.
Mat4 FrameModelviewProjection(std::int32_t width, std::int32_t height);

// Binds texture to GL_TEXTURE_2D on unit and points the sampler `samplerName` of program (the
// program in use) at that unit.
void BindTextureToSampler(gl::GLuint program, gl::GLuint texture, const char* samplerName,
                          std::int32_t unit);

// Draws the four vertices of buffer (quad vertex format) as a triangle strip; the caller has
// bound the quad's vertex array. Leaves no attribute array enabled and no array buffer bound.
void DrawQuad(gl::GLuint buffer);

// Blend modes of SetBlendMode.
inline constexpr std::int32_t BlendModeNormal = 1;  // straight-alpha "over", stores premultiplied
inline constexpr std::int32_t BlendModeOff = 3;
// Any other value leaves blending as it is.
void SetBlendMode(std::int32_t mode);
