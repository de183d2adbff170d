// GIF and WebP layers are read through giflib and libwebp, a part at a time: what a valid file
// holds must read as the format's reference reader shows it (OpenImageIO's for GIF and still
// WebP, libwebp's animation decoder for an animation's first frame), wherever the first image
// lies on the screen or canvas.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/demux.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/layer_file_writers.h"
#include "tools/image_files.h"

namespace {

namespace fs = std::filesystem;

// Straight red, green, blue and alpha of every pixel, row by row.
struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

// The layer as the tool reads it, at float depth.
Rgba ToolRead(const std::string& path) {
    const std::unique_ptr<host::RenderWorld> world =
        tool::ReadLayerImage(path, PF_PixelFormat_ARGB128);
    Rgba image{static_cast<int>(world->Width()), static_cast<int>(world->Height()), {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const PF_PixelFloat& p = world->At<PF_PixelFloat>(x, y);
            image.values.insert(image.values.end(), {p.red, p.green, p.blue, p.alpha});
        }
    }
    return image;
}

// The file's first image as OpenImageIO reads it; opaque where it has no alpha.
Rgba OiioRead(const std::string& path) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    EXPECT_TRUE(input) << OIIO::geterror();
    if (!input) {
        return {};
    }
    const OIIO::ImageSpec& described = input->spec();
    std::vector<float> read(described.image_pixels() * static_cast<size_t>(described.nchannels));
    EXPECT_TRUE(input->read_image(0, 0, 0, described.nchannels, OIIO::TypeDesc::FLOAT, read.data()))
        << input->geterror();
    Rgba image{described.width, described.height, {}};
    for (size_t p = 0; p < described.image_pixels(); ++p) {
        const float* v = &read[p * static_cast<size_t>(described.nchannels)];
        image.values.insert(image.values.end(),
                            {v[0], v[1], v[2], described.nchannels >= 4 ? v[3] : 1.0f});
    }
    return image;
}

// The first frame as libwebp's animation decoder composes it on its canvas.
Rgba AnimationRead(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
        WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    EXPECT_TRUE(decoder && WebPAnimDecoderGetInfo(decoder.get(), &info) &&
                WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        << path;
    if (canvas == nullptr) {
        return {};
    }
    Rgba image{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), {}};
    for (size_t i = 0; i < size_t{info.canvas_width} * info.canvas_height * 4; ++i) {
        image.values.push_back(canvas[i] / 255.0f);
    }
    return image;
}

void ExpectSame(const Rgba& read, const Rgba& reference, const std::string& what) {
    ASSERT_EQ(read.width, reference.width) << what;
    ASSERT_EQ(read.height, reference.height) << what;
    int differing = 0;
    for (size_t i = 0; i < read.values.size(); ++i) {
        if (std::fabs(read.values[i] - reference.values[i]) > 1e-6f && differing++ < 5) {
            ADD_FAILURE() << what << ": pixel " << (i / 4) % static_cast<size_t>(read.width) << ","
                          << i / 4 / static_cast<size_t>(read.width) << " channel " << i % 4
                          << " reads " << read.values[i] << ", not " << reference.values[i];
        }
    }
}

class LayerPartsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kavel_layer_parts_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(LayerPartsTest, GifReadsAsOpenImageIoReadsIt) {
    // Rows of 8 or fewer, and row counts that end each interlaced pass part-way.
    const struct {
        std::string name;
        test_files::GifLayout layout;
    } cases[] = {
        {"whole.gif", {24, 13, 0, 0, 24, 13, false, false, -1}},
        {"interlaced.gif", {24, 13, 0, 0, 24, 13, true, false, -1}},
        {"interlaced_short.gif", {9, 7, 0, 0, 9, 7, true, false, -1}},
        {"offset.gif", {30, 20, 5, 3, 17, 11, false, true, -1}},
        {"offset_interlaced_transparent.gif", {30, 20, 7, 6, 20, 14, true, true, 27}},
        {"transparent.gif", {16, 16, 0, 0, 16, 16, false, false, 0}},
        {"one_pixel.gif", {40, 30, 39, 29, 1, 1, false, false, -1}},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(test_files::WriteGif(In(c.name), c.layout, error)) << c.name << ": " << error;
        ExpectSame(ToolRead(In(c.name)), OiioRead(In(c.name)), c.name);
    }
}

// Pixels of varied colour and alpha, alpha 0 among them with colour kept.
std::vector<uint8_t> Pattern(int width, int height) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 17),
                                     static_cast<uint8_t>(x * y),
                                     static_cast<uint8_t>((x + y) % 3 == 0   ? 0
                                                          : (x + y) % 3 == 1 ? 255
                                                                             : x * 23 + 1)});
        }
    }
    return rgba;
}

void WriteBytes(const std::string& path, const uint8_t* bytes, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// A lossless file holds its straight colours exactly, under every alpha: they read as they were
// written, as a PNG's do. (OpenImageIO's reader gave colours multiplied by their alpha, whatever
// it was asked for, so that translucent pixels of a WebP layer read darker than the same
// pixels of a PNG.) An opaque lossy file reads as OpenImageIO reads it.
TEST_F(LayerPartsTest, StillWebpReadsItsStraightColours) {
    const std::vector<uint8_t> rgba = Pattern(21, 13);
    const std::vector<uint8_t> lossless = test_files::EncodedWebp(rgba, 21, 13, true);
    WriteBytes(In("lossless.webp"), lossless.data(), lossless.size());
    Rgba written{21, 13, {}};
    for (const uint8_t value : rgba) {
        written.values.push_back(value / 255.0f);
    }
    ExpectSame(ToolRead(In("lossless.webp")), written, "lossless.webp");

    std::vector<uint8_t> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) {
        opaque[i] = 255;
    }
    const std::vector<uint8_t> lossy = test_files::EncodedWebp(opaque, 21, 13, false);
    WriteBytes(In("lossy.webp"), lossy.data(), lossy.size());
    ExpectSame(ToolRead(In("lossy.webp")), OiioRead(In("lossy.webp")), "lossy.webp");
}

// The RIFF header's size decides how much of the file is read: a size below the header's own
// (the read once wrote before its buffer's end) or beyond the file is refused before any data is
// read.
TEST_F(LayerPartsTest, AWebpFileIsReadOnlyAsFarAsItsRiffHeaderSaysAndHolds) {
    const std::vector<uint8_t> valid = test_files::EncodedWebp(Pattern(5, 3), 5, 3, true);
    const auto with_size = [&](uint32_t size) {
        std::vector<uint8_t> bytes = valid;
        for (int i = 0; i < 4; ++i) {
            bytes[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        }
        return bytes;
    };
    const uint32_t whole = static_cast<uint32_t>(valid.size() - 8);
    const struct {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;  // empty: read
    } cases[] = {
        {"size0.webp", with_size(0), "gives the file 8 bytes, fewer than the 12 of the header"},
        {"size3.webp", with_size(3), "gives the file 11 bytes, fewer than the 12 of the header"},
        {"size4.webp", with_size(4), "its WebP chunks are"},
        {"beyond.webp", with_size(whole + 1), "its WebP data is cut short: its header says"},
        {"largest.webp", with_size(UINT32_MAX), "its WebP data is cut short: its header says"},
        {"not_riff.webp",
         {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
         "it does not start as a WebP file does"},
        {"whole.webp", with_size(whole), ""},
    };
    for (const auto& c : cases) {
        WriteBytes(In(c.name), c.bytes.data(), c.bytes.size());
        try {
            tool::ReadLayerImage(In(c.name), PF_PixelFormat_ARGB32);
            EXPECT_EQ(c.reason, "") << c.name << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(c.reason, "") << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST_F(LayerPartsTest, AnimatedWebpReadsAsItsFirstFrameOnItsCanvas) {
    const struct {
        std::string name;
        int left, top;
        WebPMuxAnimBlend blend;
    } cases[] = {
        {"at_corner.webp", 0, 0, WEBP_MUX_NO_BLEND},
        {"offset_blended.webp", 4, 2, WEBP_MUX_BLEND},
        {"at_far_corner.webp", 12, 10, WEBP_MUX_NO_BLEND},
    };
    const std::vector<uint8_t> first = test_files::EncodedWebp(Pattern(11, 6), 11, 6, true);
    const std::vector<uint8_t> second = test_files::EncodedWebp(Pattern(23, 16), 23, 16, true);
    for (const auto& c : cases) {
        ASSERT_TRUE(test_files::WriteAnimatedWebp(
            In(c.name), 23, 16, {{first, c.left, c.top, c.blend}, {second, 0, 0, c.blend}}))
            << c.name;
        ExpectSame(ToolRead(In(c.name)), AnimationRead(In(c.name)), c.name);
    }
}

}  // namespace
