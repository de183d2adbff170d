/*
 * Maps the host's pixel format to the read-back byte size, GL pixel type and 16-bit scale. The
 * 16-bit scale is 65535/32768, about 1.99997, so a sample of 32768/65535 (about 0.50001) becomes
 * 1.0. Every other format throws.
 */
#include "render/pixel_formats.h"

#include <glbinding/gl33core/gl.h>

using namespace gl33core;

PixelFormatDetails PixelFormatInfo(PF_PixelFormat format) {
    PixelFormatDetails details;
    details.multiplier16bit = 1.0f;
    switch (format) {
        case PF_PixelFormat_ARGB32:
            details.bytesPerPixel = sizeof(PF_Pixel8);
            details.glPixelType = GL_UNSIGNED_BYTE;
            break;
        case PF_PixelFormat_ARGB64:
            details.bytesPerPixel = sizeof(PF_Pixel16);
            details.glPixelType = GL_UNSIGNED_SHORT;
            details.multiplier16bit = 65535.0f / 32768.0f;
            break;
        case PF_PixelFormat_ARGB128:
            details.bytesPerPixel = sizeof(PF_PixelFloat);
            details.glPixelType = GL_FLOAT;
            break;
        default:
            throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    return details;
}
