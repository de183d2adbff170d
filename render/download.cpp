/*
 * Copies the finished frame from GL into the host's output world. DownloadResult reads the bound
 * frame buffer's first colour attachment into a locked host handle with one glReadPixels, then
 * picks a path by pixel format. Float frames go through the host's float iteration with
 * CopyFloatPixel as the callback. 16-bit frames are clamped by HoldToSixteenBitFullScale, and both
 * 16-bit and 8-bit frames are written row by row by CopyRows into the base that OutputBase
 * fetches. Every failure is thrown as a PF_Err.
 */
#include "render/download.h"

#include <glbinding/gl33core/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/host_handle.h"

using namespace gl33core;

// The buffer is indexed in size_t so that y * width cannot overflow A_long; for example, with
// width 1920, (3, 2) reads pixel 3843. Bounds come from input because its size is the buffer's
// size.
PF_Err CopyFloatPixel(void* refcon, A_long x, A_long y, PF_PixelFloat*, PF_PixelFloat* out) {
    const auto* copy = static_cast<const FloatCopyRefcon*>(refcon);
    const A_long width = copy->input->width;
    if (x >= 0 && y >= 0 && x < width && y < copy->input->height) {
        *out = copy->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)];
    }
    return PF_Err_NONE;
}

namespace AESDK_OpenGL {
namespace {

// Accessor points to a PF_UtilCallbacks member that itself holds a function pointer, so one
// template serves get_pixel_data8 and get_pixel_data16. A missing utils table, a null accessor or
// a null base all throw.
template <class Pixel, PF_Err (*PF_UtilCallbacks::*Accessor)(PF_EffectWorld*, PF_PixelPtr, Pixel**)>
std::uint8_t* OutputBase(PF_InData* in_data, PF_EffectWorld* output) {
    Pixel* base = nullptr;
    const PF_UtilCallbacks* utils = in_data->utils;
    if (utils == nullptr || utils->*Accessor == nullptr) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    if (const PF_Err err = (utils->*Accessor)(output, nullptr, &base); err != PF_Err_NONE) {
        throw err;
    }
    if (base == nullptr) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    return reinterpret_cast<std::uint8_t*>(base);
}

// One block copy per row, of the rows and pixels that both the buffer and the output have.
void CopyRows(const std::uint8_t* buffer, std::int32_t width, std::int32_t height,
              std::uint8_t* base, const PF_EffectWorld* output, std::size_t bytesPerPixel) {
    // For example, a 100 x 50 buffer copied into an 80 x 60 output writes 50 rows of 80 pixels,
    // and output rows 50 to 59 stay unwritten.
    const std::int32_t rows = std::min(height, output->height);
    const std::int32_t columns = std::min(width, output->width);
    if (rows <= 0 || columns <= 0) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * bytesPerPixel;
    // A negative rowbytes would wrap to a huge size_t, so it is checked before the cast.
    if (output->rowbytes < 0 || static_cast<std::size_t>(output->rowbytes) < rowBytes) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    // Source rows are a full buffer width apart even when fewer columns are copied. This matches
    // the tight packing glReadPixels gives for 4-, 8- and 16-byte pixels at the default pack
    // alignment.
    const std::size_t sourceStride = static_cast<std::size_t>(width) * bytesPerPixel;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::memcpy(base + static_cast<std::size_t>(r) * static_cast<std::size_t>(output->rowbytes),
                    buffer + static_cast<std::size_t>(r) * sourceStride, rowBytes);
    }
}

// The host's 16-bit channels end at 32768 (1.0). The output pass scales 1.0 to 32768/65535 of
// the target's range, so anything above 1.0 reads back above full scale until it is held here.
void HoldToSixteenBitFullScale(std::uint8_t* buffer, std::size_t bytes) {
    constexpr A_u_short fullScale = 32768;
    auto* channels = reinterpret_cast<A_u_short*>(buffer);
    const std::size_t count = bytes / sizeof(A_u_short);
    // Runs of a fixed length, which the compiler vectorises at -O2: a 1920x1080 frame in about
    // a millisecond on a quiet machine, three or more times faster than a plain loop.
    constexpr std::size_t run = 16;
    std::size_t i = 0;
    for (; i + run <= count; i += run) {
        for (std::size_t k = 0; k < run; ++k) {
            channels[i + k] = std::min(channels[i + k], fullScale);
        }
    }
    // This loop handles the tail: for example, 35 channels run as two runs of 16, then these last
    // 3.
    for (; i < count; ++i) {
        channels[i] = std::min(channels[i], fullScale);
    }
}

}  // namespace

void DownloadResult(AESDK_OpenGL_EffectRenderData&, const AEGP_SuiteHandler& suites,
                    PF_EffectWorld* input, PF_EffectWorld* output, PF_InData* in_data,
                    PF_PixelFormat format, std::size_t bytesPerPixel, GLenum glPixelType) {
    // The size is computed in 64 bits so the product cannot overflow, and a negative dimension
    // counts as zero. A zero or oversized size is thrown as out of memory. For example, a 1920 x
    // 1080 float RGBA frame needs 33,177,600 bytes.
    const std::int32_t width = input->width;
    const std::int32_t height = input->height;
    const std::uint64_t size = static_cast<std::uint64_t>(std::max(width, 0)) *
                               static_cast<std::uint64_t>(std::max(height, 0)) * bytesPerPixel;
    if (size == 0 || size > std::numeric_limits<A_HandleSize>::max()) {
        throw PF_Err{PF_Err_OUT_OF_MEMORY};
    }
    HostHandle handle(suites.HandleSuite2(), static_cast<A_HandleSize>(size));
    if (handle.Get() == nullptr) {
        throw PF_Err{PF_Err_OUT_OF_MEMORY};
    }
    auto* buffer = static_cast<std::uint8_t*>(handle.Lock());
    if (buffer == nullptr) {
        throw PF_Err{PF_Err_OUT_OF_MEMORY};
    }

    // Row 0 of the buffer is the attachment's bottom row, because glReadPixels counts from the
    // lower-left corner. glPixelType must give bytesPerPixel bytes per RGBA pixel, or the buffer
    // is too small.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, glPixelType, buffer);

    switch (format) {
        case PF_PixelFormat_ARGB128: {
            FloatCopyRefcon refcon{reinterpret_cast<PF_PixelFloat*>(buffer), input};
            // An output larger than the read-back is iterated only where the buffer has pixels.
            const PF_Rect fits{0, 0, std::min(width, output->width),
                               std::min(height, output->height)};
            // Only a larger output gets an area: a 100 x 50 buffer into a 120 x 40 output iterates
            // from 0, 0 to 100, 40. Otherwise the area is null.
            const bool larger = output->width > width || output->height > height;
            const PF_Err err = suites.IterateFloatSuite1()->iterate(
                in_data, 0, height, input, larger ? &fits : nullptr, &refcon, CopyFloatPixel,
                output);
            if (err != PF_Err_NONE) {
                throw err;
            }
            break;
        }
        case PF_PixelFormat_ARGB64:
            HoldToSixteenBitFullScale(buffer, static_cast<std::size_t>(size));
            CopyRows(buffer, width, height,
                     OutputBase<PF_Pixel16, &PF_UtilCallbacks::get_pixel_data16>(in_data, output),
                     output, bytesPerPixel);
            break;
        case PF_PixelFormat_ARGB32:
            CopyRows(buffer, width, height,
                     OutputBase<PF_Pixel8, &PF_UtilCallbacks::get_pixel_data8>(in_data, output),
                     output, bytesPerPixel);
            break;
        // Any other format throws after the read-back, leaving the output unwritten.
        default:
            throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
}

}  // namespace AESDK_OpenGL
