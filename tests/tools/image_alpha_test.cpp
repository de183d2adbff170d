// Transparency judged at the depth written: an alpha is transparent exactly where the conversion
// to the written channel type leaves it below opaque, wherever the pixel lies in the frame.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/image_alpha.h"

namespace {

using tool::ChannelDepth;

// `count` opaque pixels of `depth` but one, at `at`, whose alpha is `alpha` in the depth's own
// channel values (0 to 255, 0 to 65535, or float); its colour is opaque's value too, so that
// only the alpha can tell.
std::vector<std::byte> Pixels(ChannelDepth depth, size_t count, size_t at, double alpha) {
    const auto in = [&](auto opaque) {
        using Channel = decltype(opaque);
        std::vector<Channel> channels(count * 4, opaque);
        channels[at * 4 + 3] = static_cast<Channel>(alpha);
        std::vector<std::byte> pixels(channels.size() * sizeof(Channel));
        std::memcpy(pixels.data(), channels.data(), pixels.size());
        return pixels;
    };
    switch (depth) {
        case ChannelDepth::Bits8:
            return in(uint8_t{255});
        case ChannelDepth::Bits16:
            return in(uint16_t{65535});
        default:
            return in(1.0f);
    }
}

TEST(ImageAlphaTest, AnAlphaIsTransparentWhereTheWrittenDepthKeepsItBelowOpaque) {
    const struct {
        ChannelDepth depth;
        OIIO::TypeDesc written;
        double alpha;
        bool transparent;
    } cases[] = {
        {ChannelDepth::Bits8, OIIO::TypeDesc::UINT8, 254, true},
        {ChannelDepth::Bits8, OIIO::TypeDesc::UINT8, 255, false},
        {ChannelDepth::Bits8, OIIO::TypeDesc::UINT8, 0, true},
        {ChannelDepth::Bits8, OIIO::TypeDesc::HALF, 254, true},
        {ChannelDepth::Bits16, OIIO::TypeDesc::UINT16, 65534, true},
        {ChannelDepth::Bits16, OIIO::TypeDesc::FLOAT, 65534, true},
        // 65534/65535 of 255 rounds to 255; 65000 to 253.
        {ChannelDepth::Bits16, OIIO::TypeDesc::UINT8, 65534, false},
        {ChannelDepth::Bits16, OIIO::TypeDesc::UINT8, 65000, true},
        {ChannelDepth::Bits16, OIIO::TypeDesc::UINT16, 65535, false},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT8, 0.999, false},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT8, 0.99, true},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT16, 0.999995, false},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT16, 0.9999, true},
        // Half's step below 1 is 1/2048.
        {ChannelDepth::Float, OIIO::TypeDesc::HALF, 0.9999, false},
        {ChannelDepth::Float, OIIO::TypeDesc::HALF, 0.999, true},
        {ChannelDepth::Float, OIIO::TypeDesc::FLOAT, 0.99999994, true},
        {ChannelDepth::Float, OIIO::TypeDesc::FLOAT, 1.0, false},
        {ChannelDepth::Float, OIIO::TypeDesc::FLOAT, 2.0, false},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT8, -1.0, true},
        {ChannelDepth::Float, OIIO::TypeDesc::UINT8, std::nan(""), true},
    };
    // One pixel, and the last of a frame whose scan ends in a part block.
    for (const size_t count : {size_t{1}, size_t{2500}}) {
        for (const auto& c : cases) {
            const std::vector<std::byte> pixels = Pixels(c.depth, count, count - 1, c.alpha);
            EXPECT_EQ(tool::HasTransparency(pixels.data(), count, c.depth, c.written),
                      c.transparent)
                << "depth " << tool::ChannelType(c.depth) << ", alpha " << c.alpha << " written as "
                << c.written << ", " << count << " pixels";
        }
    }
}

TEST(ImageAlphaTest, OneTransparentPixelShowsWhereverItLies) {
    constexpr size_t Count = 5000;  // whole blocks and a part one
    for (const ChannelDepth depth :
         {ChannelDepth::Bits8, ChannelDepth::Bits16, ChannelDepth::Float}) {
        const double half = depth == ChannelDepth::Bits8    ? 128
                            : depth == ChannelDepth::Bits16 ? 32768
                                                            : 0.5;
        for (const size_t at : {size_t{0}, size_t{1023}, size_t{1024}, size_t{3000}, Count - 1}) {
            const std::vector<std::byte> pixels = Pixels(depth, Count, at, half);
            EXPECT_TRUE(
                tool::HasTransparency(pixels.data(), Count, depth, tool::ChannelType(depth)))
                << "depth " << tool::ChannelType(depth) << ", pixel " << at;
        }
        const std::vector<std::byte> opaque = Pixels(depth, Count, 0,
                                                     depth == ChannelDepth::Bits8    ? 255
                                                     : depth == ChannelDepth::Bits16 ? 65535
                                                                                     : 1.0);
        EXPECT_FALSE(tool::HasTransparency(opaque.data(), Count, depth, tool::ChannelType(depth)))
            << "depth " << tool::ChannelType(depth);
    }
}

}  // namespace
