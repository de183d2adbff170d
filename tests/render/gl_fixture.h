// A current GL 3.3 context and a render data whose objects the test makes in it, plus small
// texture helpers for the renderer's GL-level tests.
#pragma once

#include <glbinding/gl/types.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gl/gl_base.h"
#include "tests/support/test_gl_context.h"

namespace render_test {

using Texel = std::array<float, 4>;

// A float texture of the renderer's kind (RGBA32F, linear, clamped) holding texels row by row.
gl::GLuint MakeFloatTexture(std::int32_t width, std::int32_t height,
                            const std::vector<Texel>& texels);
// The texels of level 0 of texture, row by row.
std::vector<Texel> ReadFloatTexture(gl::GLuint texture);
// The size of level 0 of texture.
std::array<std::int32_t, 2> TextureSize(gl::GLuint texture);

// Deletes the render data's GL objects in the test's context before the context goes. Its own
// destructor would make the data's (absent) context current; here the data borrows the test's.
class GlFixture : public ::testing::Test {
  protected:
    void TearDown() override;
    kavel_test::ScopedGlContext context_;
    AESDK_OpenGL::AESDK_OpenGL_EffectRenderData data_;
};

}  // namespace render_test
