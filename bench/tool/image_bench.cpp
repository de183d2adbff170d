// Prints, for 1920x1080 frames of smooth colour: the median time the kavel tool takes to write
// one to a file (the write to a temporary file, the read-back, and its comparison with the pixels
// written or its transparency scan), opaque and with transparent pixels, beside OpenImageIO's
// write of the same pixels alone, for the types and depths frames are written in most; and the
// median time of the transparency scan alone over an opaque frame, which it reads whole, and of
// the comparison of a frame read back with the pixels written, per megapixel. Files go to a
// temporary folder.
#include <OpenImageIO/imageio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/image_alpha.h"
#include "tools/image_output.h"
#include "tools/stored_pixels.h"

namespace {

using Clock = std::chrono::steady_clock;
using tool::ChannelDepth;

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr size_t Pixels = static_cast<size_t>(Width) * Height;
constexpr int Runs = 9;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double Ms(F&& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Smooth colour, as a rendered frame has, which the file types compress as they would a frame;
// opaque, or with the lower half at half alpha.
std::vector<float> Frame(bool transparent) {
    std::vector<float> rgba(Pixels * 4);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const float u = static_cast<float>(x);
            const float v = static_cast<float>(y);
            float* p = &rgba[(static_cast<size_t>(y) * Width + static_cast<size_t>(x)) * 4];
            p[0] = 0.5f + 0.5f * std::sin(u * 0.011f + 2.0f * std::sin(v * 0.007f));
            p[1] = 0.5f + 0.5f * std::sin(v * 0.013f + 1.5f * std::sin(u * 0.005f));
            p[2] = p[0] * p[1];
            p[3] = transparent && y >= Height / 2 ? 0.5f : 1.0f;
        }
    }
    return rgba;
}

const char* DepthName(ChannelDepth depth) {
    switch (depth) {
        case ChannelDepth::Bits8:
            return "8-bit";
        case ChannelDepth::Bits16:
            return "16-bit";
        default:
            return "float";
    }
}

// The frame in the channel type of `depth`, over its full range.
std::vector<std::byte> InDepth(const std::vector<float>& rgba, ChannelDepth depth) {
    std::vector<std::byte> bytes(rgba.size() * tool::ChannelType(depth).size());
    OIIO::convert_pixel_values(OIIO::TypeDesc::FLOAT, rgba.data(), tool::ChannelType(depth),
                               bytes.data(), static_cast<int>(rgba.size()));
    return bytes;
}

// The frame written in the channel type the tool writes it in, with straight alpha, by
// OpenImageIO alone.
void WriteAlone(const std::string& path, ChannelDepth depth, const void* pixels) {
    auto output = OIIO::ImageOutput::create(path);
    const std::string format = output ? output->format_name() : "";
    OIIO::ImageSpec image(Width, Height, 4, tool::FileChannelType(format, depth));
    image.attribute("oiio:UnassociatedAlpha", 1);
    if (!output || !output->open(path, image) ||
        !output->write_image(tool::ChannelType(depth), pixels) || !output->close()) {
        std::fprintf(stderr, "image_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("kavel_image_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<float> opaque = Frame(false);
    const std::vector<float> cut = Frame(true);

    std::printf(
        "Median time to write a 1920x1080 frame, %d runs: OpenImageIO's write alone, and the\n"
        "tool's (that write, its read-back and comparison with the pixels written), opaque\n"
        "and with transparent pixels:\n",
        Runs);
    std::printf("  %-5s %-7s %10s %10s %12s\n", "type", "depth", "write", "opaque", "transparent");
    struct Written {
        const char* extension;
        std::vector<ChannelDepth> depths;
    };
    const Written types[] = {
        {"tif", {ChannelDepth::Bits8, ChannelDepth::Bits16, ChannelDepth::Float}},
        {"png", {ChannelDepth::Bits8, ChannelDepth::Bits16}},
        {"exr", {ChannelDepth::Bits8, ChannelDepth::Bits16, ChannelDepth::Float}},
    };
    for (const Written& type : types) {
        for (const ChannelDepth depth : type.depths) {
            const std::string path = (folder / (std::string("frame.") + type.extension)).string();
            const std::vector<std::byte> a = InDepth(opaque, depth);
            const std::vector<std::byte> b = InDepth(cut, depth);
            // Alternating, as other work on the machine moves absolute times.
            std::vector<double> alone;
            std::vector<double> kept;
            std::vector<double> transparent;
            for (int run = 0; run < Runs; ++run) {
                alone.push_back(Ms([&] { WriteAlone(path, depth, a.data()); }));
                kept.push_back(
                    Ms([&] { tool::WriteRgbaImage(path, Width, Height, depth, a.data()); }));
                transparent.push_back(
                    Ms([&] { tool::WriteRgbaImage(path, Width, Height, depth, b.data()); }));
            }
            std::printf("  %-5s %-7s %7.1f ms %7.1f ms %9.1f ms\n", type.extension,
                        DepthName(depth), Median(alone), Median(kept), Median(transparent));
        }
    }

    std::printf(
        "\nMedian time to scan an opaque frame's alpha, %d runs, as written in its own depth "
        "and in 8 bits:\n",
        Runs * 5);
    for (const ChannelDepth depth :
         {ChannelDepth::Bits8, ChannelDepth::Bits16, ChannelDepth::Float}) {
        const std::vector<std::byte> pixels = InDepth(opaque, depth);
        bool found = false;
        const auto scan = [&](OIIO::TypeDesc written) {
            std::vector<double> times;
            for (int run = 0; run < Runs * 5; ++run) {
                times.push_back(Ms([&] {
                    found = tool::HasTransparency(pixels.data(), Pixels, depth, written) || found;
                }));
            }
            return Median(times) / (static_cast<double>(Pixels) / 1e6);
        };
        const double own = scan(tool::ChannelType(depth));
        const double eight = scan(OIIO::TypeDesc::UINT8);
        std::printf("  %-7s %.3f ms per megapixel (%.3f ms in 8 bits)%s\n", DepthName(depth), own,
                    eight, found ? ", and found transparency: wrong" : "");
    }

    std::printf(
        "\nMedian time to compare a frame read back with the pixels written, %d runs, per "
        "megapixel, by the channel type stored:\n",
        Runs * 5);
    for (const OIIO::TypeDesc stored : {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16,
                                        OIIO::TypeDesc::HALF, OIIO::TypeDesc::FLOAT}) {
        const tool::StoredPixels written(opaque.data(), opaque.size(), OIIO::TypeDesc::FLOAT,
                                         stored);
        const std::vector<std::byte> read(written.Data(),
                                          written.Data() + opaque.size() * stored.size());
        bool same = true;
        std::vector<double> times;
        for (int run = 0; run < Runs * 5; ++run) {
            times.push_back(Ms([&] { same = written.Holds(read.data(), 0, Pixels, 4) && same; }));
        }
        std::printf("  %-7s %.3f ms per megapixel%s\n", stored.c_str(),
                    Median(times) / (static_cast<double>(Pixels) / 1e6),
                    same ? "" : ", and found a difference: wrong");
    }
    fs::remove_all(folder);
    return 0;
}
