#include "tools/image_alpha.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tool {
namespace {

// An alpha converted as a writer converts its pixels, then read as float, in which opaque is 1.
template <typename Channel>
bool OpaqueAt(Channel alpha, OIIO::TypeDesc written) {
    alignas(8) std::byte stored[8];  // the widest channel type, double
    float value = 0;
    OIIO::convert_pixel_values(OIIO::TypeDescFromC<Channel>::value(), &alpha, written, stored, 1);
    OIIO::convert_pixel_values(written, stored, OIIO::TypeDesc::FLOAT, &value, 1);
    return value >= 1.0f;
}

// The channel's values from 0 to opaque in their order, as whole numbers: a float's bits order
// the floats from 0 to 1 as their values do.
template <typename Channel>
Channel FromKey(uint32_t key) {
    if constexpr (std::is_floating_point_v<Channel>) {
        return std::bit_cast<Channel>(key);
    } else {
        return static_cast<Channel>(key);
    }
}

template <typename Channel>
uint32_t OpaqueKey() {
    if constexpr (std::is_floating_point_v<Channel>) {
        return std::bit_cast<uint32_t>(Channel{1});
    } else {
        return std::numeric_limits<Channel>::max();
    }
}

// The least alpha that is opaque at `written`. Conversions keep the order of values, so a binary
// search finds it in a few dozen conversions: 0 is transparent, opaque stays opaque.
template <typename Channel>
Channel LeastOpaque(OIIO::TypeDesc written) {
    uint32_t transparent = 0;
    uint32_t opaque = OpaqueKey<Channel>();
    while (opaque - transparent > 1) {
        const uint32_t middle = transparent + (opaque - transparent) / 2;
        if (OpaqueAt(FromKey<Channel>(middle), written)) {
            opaque = middle;
        } else {
            transparent = middle;
        }
    }
    return FromKey<Channel>(opaque);
}

// Whether `below(i)` holds for one of the pixels 0 to count - 1. In blocks of a fixed length
// without a branch, which compilers turn into vector code (GCC at -O3, Clang from -O2); a block
// with such a pixel ends the scan.
template <typename Below>
bool AnyPixel(size_t count, Below below) {
    constexpr size_t Block = 1024;
    size_t start = 0;
    for (; start + Block <= count; start += Block) {
        unsigned any = 0;
        for (size_t i = start; i < start + Block; ++i) {
            any |= below(i) ? 1u : 0u;
        }
        if (any != 0) {
            return true;
        }
    }
    for (; start < count; ++start) {
        if (below(start)) {
            return true;
        }
    }
    return false;
}

template <typename Channel>
bool AnyAlphaBelow(const void* pixels, size_t count, Channel least) {
    if constexpr (std::is_floating_point_v<Channel>) {
        const Channel* rgba = static_cast<const Channel*>(pixels);
        // A NaN is no opaque alpha.
        return AnyPixel(count, [&](size_t i) { return !(rgba[4 * i + 3] >= least); });
    } else {
        // A pixel's four channels read as one word: alpha, the last channel, is its most
        // significant part on a little-endian machine, its least on a big-endian one. Compared
        // as a signed number, which vector units compare.
        using Word = std::conditional_t<sizeof(Channel) == 1, uint32_t, uint64_t>;
        static_assert(sizeof(Word) == 4 * sizeof(Channel));
        constexpr int Shift =
            std::endian::native == std::endian::little ? 3 * 8 * sizeof(Channel) : 0;
        const std::byte* bytes = static_cast<const std::byte*>(pixels);
        const int32_t least_alpha = least;
        return AnyPixel(count, [&](size_t i) {
            Word pixel;
            std::memcpy(&pixel, bytes + i * sizeof(Word), sizeof(Word));
            return static_cast<int32_t>(static_cast<Channel>(pixel >> Shift)) < least_alpha;
        });
    }
}

template <typename Channel>
bool HasTransparencyOf(const void* pixels, size_t count, OIIO::TypeDesc written) {
    return AnyAlphaBelow(pixels, count, LeastOpaque<Channel>(written));
}

}  // namespace

bool HasTransparency(const void* pixels, size_t count, ChannelDepth depth, OIIO::TypeDesc written) {
    // A type with no conversion to judge by (none that the writers report) is taken as float,
    // which keeps every alpha below 1.
    if (written.size() == 0 || written.size() > 8 || written.aggregate != OIIO::TypeDesc::SCALAR) {
        written = OIIO::TypeDesc::FLOAT;
    }
    switch (depth) {
        case ChannelDepth::Bits8:
            return HasTransparencyOf<uint8_t>(pixels, count, written);
        case ChannelDepth::Bits16:
            return HasTransparencyOf<uint16_t>(pixels, count, written);
        default:
            return HasTransparencyOf<float>(pixels, count, written);
    }
}

}  // namespace tool
