// The drawing step of a frame: the effect's image at twice the frame's size through the noise
// program, reduced to the frame's size into reducedTexture.
#pragma once

#include <cstdint>

#include "effect/render_params.h"
#include "gl/gl_base.h"
#include "sdk/AEGP_SuiteHandler.h"

namespace AESDK_OpenGL {

// The render context is current, the targets and programs are made for W x H and the clear
// colour is (0, 0, 0, 0). origin: the input world's origin on its layer. Throws a host error
// code or an AESDK_OpenGL_Fault; on every exit the pass's textures are deleted, no program is
// in use, blending is off and both gradients are unlocked.
void RenderNoisePass(PF_InData* in_data, const AEGP_SuiteHandler& suites,
                     AESDK_OpenGL_EffectRenderData& data, RenderParams& params, std::int32_t width,
                     std::int32_t height, std::int32_t originX, std::int32_t originY,
                     float multiplier16bit);

}  // namespace AESDK_OpenGL
