// Reading the finished frame back into the host's output buffer.
#pragma once

#include <glbinding/gl/types.h>

#include <cstddef>

#include "gl/gl_base.h"
#include "sdk/AEGP_SuiteHandler.h"
#include "sdk/AE_EffectSuites.h"

// What the host's float iteration hands to CopyFloatPixel.
struct FloatCopyRefcon {
    PF_PixelFloat* pixels;  // the locked read-back buffer
    PF_EffectWorld* input;  // its width and height are the buffer's
};

// Copies read-back pixel (x, y) into out; a pixel outside the buffer is left alone. Answers 0.
PF_Err CopyFloatPixel(void* refcon, A_long x, A_long y, PF_PixelFloat* in, PF_PixelFloat* out);

namespace AESDK_OpenGL {

// Reads the texture attached to the data's frame buffer (input width x height) with one
// glReadPixels into a host handle and copies it into the output world: 8- and 16-bit frames
// row by row, float frames through the host's float iteration. Only the part of the output
// that the read-back covers is written. Throws host error codes.
void DownloadResult(AESDK_OpenGL_EffectRenderData& data, const AEGP_SuiteHandler& suites,
                    PF_EffectWorld* input, PF_EffectWorld* output, PF_InData* in_data,
                    PF_PixelFormat format, std::size_t bytesPerPixel, gl::GLenum glPixelType);

}  // namespace AESDK_OpenGL
