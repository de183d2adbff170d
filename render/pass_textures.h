// Textures the noise pass makes for one pass: a gradient's colour table and a layer's pixels.
#pragma once

#include <glbinding/gl/types.h>

#include "gradient/gradient.h"
#include "sdk/AE_Effect.h"

// Width of a gradient table: texel i holds the gradient at i / 2047.
inline constexpr int GradientTextureWidth = 2048;

// A new 2048 x 1 float texture of the gradient's colours; texture 0 is bound afterwards. Throws
// AESDK_OpenGL_Fault TextureStorageFault, with nothing left, when the context cannot make it.
gl::GLuint MakeGradientTexture(const Gradient& gradient);

// A new float texture of the world's size holding its pixels (8-bit and 16-bit channels
// normalised by 255 and 65535, float as they are), channels in the host's order. *texture is
// set as soon as the texture exists, so the caller deletes it also when this throws: 516 when
// "PF Pixel Data Suite" is missing for a float world, the error of the pixel accessor of the
// world's depth (after the upload), 516 for a world whose rows cannot hold its width, and
// AESDK_OpenGL_Fault TextureStorageFault for a world the context cannot hold (a side beyond
// GL_MAX_TEXTURE_SIZE, or no memory for it).
void UploadLayerTexture(PF_InData* in_data, PF_LayerDef* world, gl::GLuint* texture);
