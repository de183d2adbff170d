/*
 * Writes small valid seed files for each type the tool reads, and loads them back for damaging.
 * Most seeds go through OpenImageIO with per-type writer settings; PFM files are written by hand,
 * and GIF and animated WebP files come from the test writers. Every seed's pixels come from one
 * pattern of flat, ramped and noisy rows drawn from fixed-seed generators, so the same calls write
 * the same files. A file is kept only when it was written, the tool reads it whole and its bytes
 * differ from every seed already kept of its type. Files are numbered by a running count of tries,
 * so kept names can have gaps.
 */
#include "tests/damaged/seed_files.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string_view>

#include "tests/support/layer_file_writers.h"
#include "tools/image_files.h"
#include "tools/image_types.h"

namespace damaged {
namespace {

namespace fs = std::filesystem;

// Writer settings worth a seed file of their own: decoders are where the faults lie, and each
// compression has its own.
struct Variant {
    std::string extension;  // empty: the type's own
    std::map<std::string, std::string> text;
    std::map<std::string, int> numbers;
    int tile = 0;  // tile side, 0 for scanlines
};

// Unknown types get one variant with the writer's defaults. OpenEXR and TIFF also get one tiled
// variant with 16-pixel tiles, and WriteSeed drops it where the writer takes no tiles.
std::vector<Variant> VariantsOf(std::string_view type) {
    if (type == "openexr") {
        std::vector<Variant> variants;
        for (const char* compression :
             {"none", "rle", "zip", "zips", "piz", "pxr24", "b44", "b44a", "dwaa", "dwab"}) {
            variants.push_back({"", {{"compression", compression}}, {}, 0});
        }
        variants.push_back({"", {{"compression", "zip"}}, {}, 16});
        return variants;
    }
    if (type == "tiff") {
        std::vector<Variant> variants;
        for (const char* compression : {"none", "lzw", "zip", "packbits", "jpeg"}) {
            variants.push_back({"", {{"compression", compression}}, {}, 0});
        }
        variants.push_back({"", {{"compression", "lzw"}}, {}, 16});
        variants.push_back({"", {{"planarconfig", "separate"}}, {}, 0});
        return variants;
    }
    if (type == "jpeg") {
        return {{"", {}, {}, 0},
                {"", {}, {{"jpeg:progressive", 1}}, 0},
                {"", {{"jpeg:subsampling", "4:2:0"}}, {}, 0}};
    }
    if (type == "jpeg2000") {
        return {{".jp2", {}, {}, 0}, {".j2k", {}, {}, 0}};
    }
    if (type == "targa") {
        return {{"", {{"compression", "none"}}, {}, 0}, {"", {{"compression", "rle"}}, {}, 0}};
    }
    if (type == "pnm") {
        return {{".pnm", {}, {{"pnm:binary", 1}}, 0},
                {".pnm", {}, {{"pnm:binary", 0}}, 0},
                {".pbm", {}, {{"pnm:binary", 1}, {"oiio:BitsPerSample", 1}}, 0}};
    }
    if (type == "webp") {
        return {{"", {{"compression", "webp"}}, {}, 0}, {"", {{"compression", "lossless"}}, {}, 0}};
    }
    if (type == "dpx") {
        return {{"", {}, {}, 0},
                {"", {}, {{"oiio:BitsPerSample", 10}}, 0},
                {"", {}, {{"oiio:BitsPerSample", 12}}, 0}};
    }
    return {{"", {}, {}, 0}};
}

// Pixels with flat runs, ramps and noise, so that run-length and predictive coders meet all
// three.
std::vector<float> Pixels(int width, int height, int channels, std::mt19937& random) {
    // Interleaved row after row: value c of pixel (x, y) is at (y × width + x) × channels + c.
    std::vector<float> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) *
                              static_cast<size_t>(channels));
    std::uniform_real_distribution<float> noise(0, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                float& p = pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                   static_cast<size_t>(x)) *
                                      static_cast<size_t>(channels) +
                                  static_cast<size_t>(c)];
                // Rows cycle by y % 3. Row 0 is flat: 0.25 × c in the left half and 1 on the
                // right, so channel 2 reads 0.5 and then 1. Row 1 ramps: with width 5 and 3
                // channels, x = 2 and c = 1 give 3 / 8 = 0.375. Row 2 draws noise from `random`,
                // so each call moves the generator on.
                switch (y % 3) {
                    case 0:
                        p = x < width / 2 ? 0.25f * static_cast<float>(c) : 1.0f;
                        break;
                    case 1:
                        p = static_cast<float>(x + c) / static_cast<float>(width + channels);
                        break;
                    default:
                        p = noise(random);
                }
            }
        }
    }
    return pixels;
}

// Writes one seed file; false where the writer takes no such image.
bool WriteSeed(const std::string& path, const Variant& variant, int width, int height, int channels,
               OIIO::TypeDesc depth, std::mt19937& random) {
    OIIO::ImageSpec image(width, height, channels, depth);
    if (channels == 2) {
        image.channelnames = {"Y", "A"};
    }
    // For 2 or 4 channels the last one is alpha; -1 marks no alpha for 1 or 3.
    image.alpha_channel = channels == 2 || channels == 4 ? channels - 1 : -1;
    // Pixels are given with straight alpha, not premultiplied.
    image.attribute("oiio:UnassociatedAlpha", 1);
    for (const auto& [name, value] : variant.text) {
        image.attribute(name, value);
    }
    for (const auto& [name, value] : variant.numbers) {
        image.attribute(name, value);
    }
    if (variant.tile != 0) {
        image.tile_width = image.tile_height = variant.tile;
    }
    auto output = OIIO::ImageOutput::create(path);
    // Where the format has no tiles, a tiled variant is refused rather than written as scanlines.
    if (!output || (variant.tile != 0 && !output->supports("tiles"))) {
        return false;
    }
    const std::vector<float> pixels = Pixels(width, height, channels, random);
    // Opening, writing and closing run in order and stop at the first failure; write_image
    // converts the float pixels to the spec's depth.
    const bool written = output->open(path, image) &&
                         output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
                         output->close();
    OIIO::geterror();  // a refused setting's message, which would pile up
    return written;
}

// OpenImageIO writes no PFM files: a grey ("Pf") or colour ("PF") one by hand, its negative
// scale saying little-endian floats, its rows from the bottom up.
bool WritePfmSeed(const std::string& path, int width, int height, int channels,
                  std::mt19937& random) {
    const std::vector<float> pixels = Pixels(width, height, channels, random);
    std::ofstream file(path, std::ios::binary);
    file << (channels == 1 ? "Pf" : "PF") << "\n" << width << " " << height << "\n-1.0\n";
    // Floats per row are width × channels, so a 5-wide colour row holds 15 floats, or 60 bytes.
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = height - 1; y >= 0; --y) {
        for (size_t i = 0; i < row; ++i) {
            const float value = pixels[static_cast<size_t>(y) * row + i];
            unsigned char bytes[4];
            std::memcpy(bytes, &value, sizeof bytes);  // little-endian here
            file.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        }
    }
    // The result is the stream's state after flushing, so a failed open or a failed write shows
    // here.
    return static_cast<bool>(file.flush());
}

// A frame of an animation: the pixels of Pixels, as straight bytes with alpha.
std::vector<uint8_t> AnimationFrame(int width, int height, bool lossless, std::mt19937& random) {
    const std::vector<float> pixels = Pixels(width, height, 4, random);
    std::vector<uint8_t> rgba(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Values are clamped and rounded to bytes: 0.25 becomes lround(63.75) = 64, and 1 becomes
        // 255.
        rgba[i] = static_cast<uint8_t>(std::lround(std::clamp(pixels[i], 0.0f, 1.0f) * 255));
    }
    return test_files::EncodedWebp(rgba, width, height, lossless);
}

// Whether the tool reads `path` whole.
bool ReadsWhole(const std::string& path) {
    try {
        // Only a std::exception counts as a failed read; the decoded image is thrown away.
        tool::ReadLayerImage(path, PF_PixelFormat_ARGB32);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool WriteSeeds(const fs::path& folder) {
    // Sizes are taken in turn by the running count, so consecutive seeds differ in size: seed 7
    // uses 7 % 5 = 2, which is 17×9.
    const int sizes[][2] = {{1, 1}, {5, 3}, {17, 9}, {40, 33}, {64, 64}};
    // This one generator feeds every type's pixels in turn, so changing the calls for one type
    // changes the pixels of every type after it.
    std::mt19937 random(1);
    bool every_type = true;
    for (const tool::SafelyReadType& type : tool::TypesReadSafely()) {
        const fs::path seeds = folder / type.type;
        fs::create_directories(seeds);
        std::set<std::string> kept;
        // Counts every file tried, kept or not, and gives each its name and its size.
        int tried = 0;
        // Writers turn some requests into the same file (16 bits as 8 in BMP).
        const auto keep = [&](const std::string& path, bool written) {
            // The file is removed unless the writer succeeded, the tool reads it whole and its
            // bytes are new to `kept`. Because of the short-circuit, a failed write is never read
            // back and `kept` stores only the bytes of kept files.
            std::ifstream file(path, std::ios::binary);
            if (!written || !ReadsWhole(path) ||
                !kept.insert(std::string(std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()))
                     .second) {
                fs::remove(path);
            }
        };
        for (const Variant& variant : VariantsOf(type.type)) {
            for (const int channels : {1, 2, 3, 4}) {
                if (type.type == "dpx" && channels == 2) {
                    continue;  // OpenImageIO's DPX writer aborts on an assertion
                }
                for (const OIIO::TypeDesc depth :
                     {OIIO::TypeDesc::UINT8, OIIO::TypeDesc::UINT16, OIIO::TypeDesc::FLOAT}) {
                    // The size is read before `tried` is incremented below, so the size and the
                    // name share one number.
                    const auto& size = sizes[tried % std::size(sizes)];
                    const std::string path =
                        (seeds / ("seed" + std::to_string(tried++) +
                                  std::string(variant.extension.empty() ? type.extension
                                                                        : variant.extension)))
                            .string();
                    keep(path, WriteSeed(path, variant, size[0], size[1], channels, depth, random));
                }
            }
        }
        // PFM seeds go with the PNM type: one for each size, in grey and in colour, ten tries in
        // all.
        if (type.type == "pnm") {
            std::mt19937 pfm_random(2);  // leaves the other types' pixels as they were
            for (const int channels : {1, 3}) {
                for (const auto& size : sizes) {
                    const std::string path =
                        (seeds / ("seed" + std::to_string(tried++) + ".pfm")).string();
                    keep(path, WritePfmSeed(path, size[0], size[1], channels, pfm_random));
                }
            }
        }
        // Names the further seeds from the same count, after the variants and the PFM files.
        const auto next_path = [&](const char* extension) {
            return (seeds / ("seed" + std::to_string(tried++) + extension)).string();
        };
        if (type.type == "gif") {
            // A first image at an offset on a larger screen, interlaced, with a table of its own
            // and a transparent colour; and one as large as its screen.
            for (const test_files::GifLayout& layout :
                 {test_files::GifLayout{40, 33, 5, 3, 17, 9, true, true, 27},
                  test_files::GifLayout{17, 9, 0, 0, 17, 9, true, false, 0}}) {
                const std::string path = next_path(".gif");
                std::string error;
                keep(path, test_files::WriteGif(path, layout, error));
            }
        }
        if (type.type == "webp") {
            // Animations whose first frame, lossy or lossless, lies at an offset on the canvas.
            for (const bool lossless : {false, true}) {
                const std::string path = next_path(".webp");
                // These frames draw from the shared generator, so they follow this type's
                // OpenImageIO seeds.
                keep(path,
                     test_files::WriteAnimatedWebp(
                         path, 40, 33,
                         {{AnimationFrame(17, 9, lossless, random), 4, 2, WEBP_MUX_BLEND},
                          {AnimationFrame(40, 33, lossless, random), 0, 0, WEBP_MUX_NO_BLEND}}));
            }
        }
        // A type with no kept seed is reported and makes the result false, yet the remaining types
        // are still written.
        if (kept.empty()) {
            std::fprintf(stderr, "no valid %s file could be written to damage\n",
                         std::string(type.type).c_str());
            every_type = false;
        }
    }
    return every_type;
}

std::vector<Seed> LoadSeeds(const fs::path& folder) {
    // Every entry of `folder` is read as a seed. The sort is by path, so seed10.png comes before
    // seed2.png.
    std::vector<fs::path> paths{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(paths.begin(), paths.end());
    std::vector<Seed> seeds;
    for (const fs::path& path : paths) {
        std::ifstream file(path, std::ios::binary);
        seeds.push_back(
            {path.filename().string(), path.extension().string(),
             std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    }
    return seeds;
}

}  // namespace damaged
