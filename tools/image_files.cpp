#include "tools/image_files.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/world_depth.h"
#include "tools/image_output.h"

namespace tool {
namespace {

// 16-bit host channels run from 0 to 32768; files use the whole 0 to 65535.
A_u_short HostToFile16(A_u_short v) {
    return static_cast<A_u_short>(std::min<std::uint32_t>((v * 65535u + 16384u) / 32768u, 65535u));
}

}  // namespace

std::unique_ptr<host::RenderWorld> ReadLayerImage(const std::string& path, PF_PixelFormat format) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    if (!input) {
        throw std::runtime_error("cannot read the layer image " + path + ": " + OIIO::geterror());
    }
    const OIIO::ImageSpec image = input->spec_dimensions(0);  // size and channels only
    const int channels = image.nchannels;
    if (image.width < 1 || image.height < 1 || channels < 1) {
        throw std::runtime_error("the layer image " + path + " has no usable size");
    }
    if (image.width > host::MaxLayerSide || image.height > host::MaxLayerSide) {
        throw std::runtime_error("the layer image " + path + " is " + std::to_string(image.width) +
                                 "x" + std::to_string(image.height) + " pixels; a layer is 1 to " +
                                 std::to_string(host::MaxLayerSide) + " pixels wide and high");
    }
    std::vector<float> pixels(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                              static_cast<size_t>(channels));
    if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, pixels.data())) {
        throw std::runtime_error("cannot read the layer image " + path + ": " + input->geterror());
    }
    auto world = std::make_unique<host::RenderWorld>(image.width, image.height, format);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                      static_cast<size_t>(x)) *
                                     static_cast<size_t>(channels)];
            const bool grey = channels < 3;
            const float r = p[0];
            const float g = grey ? p[0] : p[1];
            const float b = grey ? p[0] : p[2];
            const float a = channels == 2 ? p[1] : channels >= 4 ? p[3] : 1.0f;
            host::StorePixel(*world, x, y, PF_PixelFloat{a, r, g, b});
        }
    }
    return world;
}

std::string WriteFrameImage(const std::string& path, host::RenderWorld& frame) {
    const int width = frame.Width();
    const int height = frame.Height();
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    ChannelDepth depth = ChannelDepth::Bits8;
    std::vector<unsigned char> bytes;
    std::vector<A_u_short> shorts;
    std::vector<float> floats;
    const void* data = nullptr;
    // Host pixels are alpha, red, green, blue; files take red, green, blue, alpha.
    switch (frame.Format()) {
        case PF_PixelFormat_ARGB32:
            bytes.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_Pixel8& p = frame.At<PF_Pixel8>(x, y);
                    bytes.insert(bytes.end(), {p.red, p.green, p.blue, p.alpha});
                }
            }
            data = bytes.data();
            break;
        case PF_PixelFormat_ARGB64:
            depth = ChannelDepth::Bits16;
            shorts.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_Pixel16& p = frame.At<PF_Pixel16>(x, y);
                    shorts.insert(shorts.end(), {HostToFile16(p.red), HostToFile16(p.green),
                                                 HostToFile16(p.blue), HostToFile16(p.alpha)});
                }
            }
            data = shorts.data();
            break;
        default:
            depth = ChannelDepth::Float;
            floats.reserve(values);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PF_PixelFloat& p = frame.At<PF_PixelFloat>(x, y);
                    floats.insert(floats.end(), {p.red, p.green, p.blue, p.alpha});
                }
            }
            data = floats.data();
            break;
    }
    return WriteRgbaImage(path, width, height, depth, data);
}

}  // namespace tool
