// An image buffer the host hands to the effect as a world: rows of pixels in the host's channel
// order (alpha, red, green, blue) at 8, 16 or 32-bit float per channel, with padding after each
// row and an origin on its layer, as the host lays out its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/zeroed_pixels.h"
#include "sdk/AE_EffectSuites.h"

namespace host {

// The longest side of a layer the effect can take: the largest texture the GPU here holds
// (GL_MAX_TEXTURE_SIZE of llvmpipe). Longer layers fail the frame; the tool's frames are held
// to half of it, as the noise is drawn at twice their size.
inline constexpr A_long MaxLayerSide = 16384;

// Bytes per pixel of a host pixel format; 4 for any code outside the three the host renders.
std::size_t BytesPerPixel(PF_PixelFormat format);

class RenderWorld {
  public:
    // Every pixel zero. padding_pixels: the pixels' worth of bytes after each row's width pixels.
    // The padding is filled with a marker byte so a test can see that nothing wrote there.
    // Without padding, pixels of fresh pages take memory only as they are written.
    RenderWorld(A_long width, A_long height, PF_PixelFormat format, A_long padding_pixels = 0,
                A_long origin_x = 0, A_long origin_y = 0, PixelSource source = PixelSource::Heap);
    ~RenderWorld();
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    PF_EffectWorld* World() { return &world_; }
    PF_PixelFormat Format() const { return format_; }
    A_long Width() const { return world_.width; }
    A_long Height() const { return world_.height; }
    std::size_t PixelBytes() const { return BytesPerPixel(format_); }

    // The first byte of row y (0 is the top row in memory).
    std::uint8_t* Row(A_long y);
    const std::uint8_t* Row(A_long y) const;
    template <class Pixel>
    Pixel& At(A_long x, A_long y) {
        return reinterpret_cast<Pixel*>(Row(y))[x];
    }

    // Every pixel set to zero; the padding keeps its marker.
    void Clear();
    // True when no byte after a row's last pixel has changed.
    bool PaddingIntact() const;

  private:
    PF_EffectWorld world_{};
    PF_PixelFormat format_;
    std::size_t row_bytes_used_;
    std::unique_ptr<ZeroedPixels> pixels_;
};

}  // namespace host
