// The GL objects of a render data: frame buffer, colour targets, quads and programs, made for
// a frame size and remade when the size changes.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>

#include "gl/gl_base.h"
#include "render/noise_variant.h"

namespace AESDK_OpenGL {

// Makes what the render data lacks for a width x height frame, after deleting the size-dependent
// objects (frame buffer, colour targets, screen quad) when the size differs from the last one,
// and makes the noise program of noiseVariant the data's noiseProgram, building it the first
// time that variant is asked for (the general program unless a variant is given).
// The data's context must be current. Throws AESDK_OpenGL_Fault 6 when a program fails to build;
// the programs built before it stay and the next call tries again. A colour target whose storage
// the context cannot make is left unmade (name 0): its attach fails, the next call tries again.
void PrepareRenderTargets(AESDK_OpenGL_EffectRenderData& data, std::int32_t width,
                          std::int32_t height, const NoiseVariant& noiseVariant = {});

// Binds the data's frame buffer (it stays bound) and attaches texture as its colour target 0.
// Throws AESDK_OpenGL_Fault 3 when the frame buffer is then incomplete.
void AttachColorTarget(AESDK_OpenGL_EffectRenderData& data, gl::GLuint texture);

// Gives outputTexture the storage that reads back fastest as pixelType: 8 or 16 bits per
// channel for GL_UNSIGNED_BYTE and GL_UNSIGNED_SHORT (the driver's conversion on write is the
// same clamp, multiply and round half to even as a converting read-back, which is much
// slower), float otherwise. Reallocates only when the storage differs; the name stays, unless
// the context cannot make the storage: the target is then left unmade, as above.
void FitOutputTarget(AESDK_OpenGL_EffectRenderData& data, gl::GLenum pixelType);

}  // namespace AESDK_OpenGL

// The status of the frame buffer bound to GL_FRAMEBUFFER: "OK" when complete.
const char* FramebufferStatusText();
