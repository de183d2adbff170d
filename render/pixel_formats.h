// The host pixel formats the renderer reads back, with their GL pixel type.
#pragma once

#include <glbinding/gl/types.h>

#include <cstddef>

#include "sdk/AE_EffectSuites.h"

struct PixelFormatDetails {
    std::size_t bytesPerPixel = 0;
    gl::GLenum glPixelType{};
    // Layer samples are multiplied by it and the output divided by it, so that 1.0 is the
    // host's 16-bit full scale 32768: 65535/32768 for 16-bit frames, 1.0 otherwise.
    float multiplier16bit = 1.0f;
};

// Throws the integer PF_Err_BAD_CALLBACK_PARAM for a format outside 8-bit, 16-bit and float.
PixelFormatDetails PixelFormatInfo(PF_PixelFormat format);
