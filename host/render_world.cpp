/*
 * Allocates one pixel buffer per RenderWorld through ZeroedPixels, stamps a marker byte into the
 * padding after each row, and fills in the PF_EffectWorld the effect sees. The world's pixels are
 * registered with the world suites for its lifetime. Row, Clear and PaddingIntact all step through
 * rows by rowbytes.
 */
#include "host/render_world.h"

#include <cstring>
#include <stdexcept>

#include "host/world_suites.h"

namespace host {
namespace {
constexpr std::uint8_t PaddingMarker = 0xA5;
}

// Every other format code, 8-bit ARGB included, takes the size of PF_Pixel8.
std::size_t BytesPerPixel(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB64:
            return sizeof(PF_Pixel16);
        case PF_PixelFormat_ARGB128:
            return sizeof(PF_PixelFloat);
        default:
            return sizeof(PF_Pixel8);
    }
}

RenderWorld::RenderWorld(A_long width, A_long height, PF_PixelFormat format, A_long padding_pixels,
                         A_long origin_x, A_long origin_y, PixelSource source)
    : format_(format) {
    if (width < 0 || height < 0 || padding_pixels < 0) {
        throw std::invalid_argument("a world's size and padding cannot be negative");
    }
    const std::size_t pixel = BytesPerPixel(format);
    // For width 100, ARGB64 at 8 bytes a pixel, 3 padding pixels and height 10: 800 used bytes,
    // 824 bytes a row, 8240 in all.
    row_bytes_used_ = static_cast<std::size_t>(width) * pixel;
    const std::size_t row_bytes =
        row_bytes_used_ + static_cast<std::size_t>(padding_pixels) * pixel;
    const std::size_t total = row_bytes * static_cast<std::size_t>(height);
    // Exactly the rows: a write past the last row is a heap overflow the sanitizer sees.
    pixels_ = std::make_unique<ZeroedPixels>(total, source);
    // Without padding the loop is skipped, so untouched pages of the buffer stay unwritten.
    if (row_bytes > row_bytes_used_) {
        for (A_long y = 0; y < height; ++y) {
            std::memset(pixels_->Data() + static_cast<std::size_t>(y) * row_bytes + row_bytes_used_,
                        PaddingMarker, row_bytes - row_bytes_used_);
        }
    }
    world_.world_flags =
        PF_WorldFlag_WRITEABLE | (format == PF_PixelFormat_ARGB64 ? PF_WorldFlag_DEEP : 0);
    world_.data = pixels_->Data();
    world_.rowbytes = static_cast<A_long>(row_bytes);
    world_.width = width;
    world_.height = height;
    world_.extent_hint = PF_LRect{0, 0, width, height};
    world_.pix_aspect_ratio = PF_RationalScale{1, 1};
    world_.origin_x = origin_x;
    world_.origin_y = origin_y;
    // Paired with the unregister call in the destructor through the same data pointer.
    RegisterWorldPixels(world_.data, format);
}

RenderWorld::~RenderWorld() {
    UnregisterWorldPixels(world_.data);
}

std::uint8_t* RenderWorld::Row(A_long y) {
    return pixels_->Data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(world_.rowbytes);
}

const std::uint8_t* RenderWorld::Row(A_long y) const {
    return pixels_->Data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(world_.rowbytes);
}

void RenderWorld::Clear() {
    for (A_long y = 0; y < world_.height; ++y) {
        // Only the first row_bytes_used_ bytes of each row are cleared, so the marker survives.
        std::memset(Row(y), 0, row_bytes_used_);
    }
}

bool RenderWorld::PaddingIntact() const {
    const std::size_t row_bytes = static_cast<std::size_t>(world_.rowbytes);
    for (A_long y = 0; y < world_.height; ++y) {
        const std::uint8_t* row = Row(y);
        for (std::size_t i = row_bytes_used_; i < row_bytes; ++i) {
            if (row[i] != PaddingMarker) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace host
