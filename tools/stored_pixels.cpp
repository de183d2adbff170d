/*
 * Holds RGBA pixels in the file's channel type, either the caller's own when the types match or
 * converted once into converted_, and compares rows read back against them. Data() points at four
 * values per pixel in Type() whichever path was taken.
 */
#include "tools/stored_pixels.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tool {

StoredPixels::StoredPixels(const void* pixels, size_t values, OIIO::TypeDesc given,
                           OIIO::TypeDesc stored)
    : type_(stored), data_(static_cast<const std::byte*>(pixels)) {
    // Same type: data_ stays on the caller's pixels and nothing is copied.
    if (given == stored) {
        return;
    }
    converted_.resize(values * stored.size());
    // In pieces that stay in the cache: OpenImageIO converts through a float copy of what it is
    // given, which for a whole frame would be larger than the frame.
    constexpr size_t Piece = size_t{1} << 14;
    const auto* from = static_cast<const std::byte*>(pixels);
    for (size_t done = 0; done < values; done += Piece) {
        const size_t count = std::min(Piece, values - done);
        if (!OIIO::convert_pixel_values(given, from + done * given.size(), stored,
                                        converted_.data() + done * stored.size(),
                                        static_cast<int>(count))) {
            throw std::runtime_error("OpenImageIO cannot convert " + std::string(given.c_str()) +
                                     " channels to " + stored.c_str());
        }
    }
    // Set only after every piece has converted; converted_ is not resized again, so this pointer
    // stays valid.
    data_ = converted_.data();
}

bool StoredPixels::Holds(const std::byte* read, size_t first, size_t count, int channels) const {
    const size_t value = type_.size();
    // Stored pixels always have four values: with 2-byte values and first 3, comparison starts 24
    // bytes in.
    const std::byte* expected = data_ + first * 4 * value;
    if (channels == 4) {
        return std::memcmp(read, expected, count * 4 * value) == 0;
    }
    for (size_t i = 0; i < count; ++i) {
        if (std::memcmp(read + i * 3 * value, expected + i * 4 * value, 3 * value) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace tool
