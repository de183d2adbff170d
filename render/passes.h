// The passes after the noise pass: the five-tap reduction of the double-size noise image and
// the output conversion into the host's channel order and scale.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>

#include "gl/gl_base.h"

namespace AESDK_OpenGL {

// Reduces source (2W x 2H) into the attached target; the caller has set the viewport to
// (0, 0, W, H). Leaves blending off and no program in use.
void DrawTexturePass(AESDK_OpenGL_EffectRenderData& data, std::int32_t width, std::int32_t height,
                     gl::GLuint source, std::int32_t blendMode);

// Converts source into the attached target, which the caller has cleared to (0, 0, 0, 0).
// Leaves blending on (ONE, ONE_MINUS_SRC_ALPHA), dithering off (the target may be fixed-point)
// and outputProgram in use for the read-back.
void OutputPass(AESDK_OpenGL_EffectRenderData& data, std::int32_t width, std::int32_t height,
                gl::GLuint source, float multiplier16bit);

}  // namespace AESDK_OpenGL
