// GIF and WebP layers are read through giflib and libwebp, a part at a time: what a valid file
// holds must read as the format's reference reader shows it (OpenImageIO's for GIF and still
// WebP, libwebp's animation decoder for an animation's first frame), wherever the first image
// lies on the screen or canvas.
#include <OpenImageIO/imageio.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
    const OIIO::ImageSpec& spec = input->spec();
    std::vector<float> read(spec.image_pixels() * static_cast<size_t>(spec.nchannels));
    EXPECT_TRUE(input->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, read.data()))
        << input->geterror();
    Rgba image{spec.width, spec.height, {}};
    for (size_t p = 0; p < spec.image_pixels(); ++p) {
        const float* v = &read[p * static_cast<size_t>(spec.nchannels)];
        image.values.insert(image.values.end(),
                            {v[0], v[1], v[2], spec.nchannels >= 4 ? v[3] : 1.0f});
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

// A GIF whose first image, of colour indexes that vary across it, lies where `image` says on a
// screen of `screen_width` by `screen_height`; a second image follows, which a layer leaves out.
struct GifCase {
    std::string name;
    int screen_width, screen_height;
    int left, top, width, height;
    bool interlaced;
    bool local_table;
    int transparent;  // -1 for none
};

void WriteGif(const std::string& path, const GifCase& c) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(i * 7),
                                           static_cast<GifByteType>(i * 13),
                                           static_cast<GifByteType>(255 - i)};
    }
    ColorMapObject* table = GifMakeMapObject(256, colours.data());
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, c.screen_width, c.screen_height, 8, 0,
                                c.local_table ? nullptr : table),
              GIF_OK);
    if (c.transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, c.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, c.left, c.top, c.width, c.height, c.interlaced,
                               c.local_table ? table : nullptr),
              GIF_OK);
    // Interlaced rows are stored every eighth from 0, every eighth from 4, every fourth from 2,
    // every second from 1.
    std::vector<int> order;
    for (const auto& [first, step] :
         c.interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                      : std::vector<std::pair<int, int>>{{0, 1}}) {
        for (int y = first; y < c.height; y += step) {
            order.push_back(y);
        }
    }
    std::vector<GifPixelType> row(static_cast<size_t>(c.width));
    for (const int y : order) {
        for (int x = 0; x < c.width; ++x) {
            row[static_cast<size_t>(x)] = static_cast<GifPixelType>((x * 5 + y * 11) % 256);
        }
        EXPECT_EQ(EGifPutLine(gif, row.data(), c.width), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, false, table), GIF_OK);
    GifPixelType last = 200;
    EXPECT_EQ(EGifPutLine(gif, &last, 1), GIF_OK);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK) << GifErrorString(error);
    GifFreeMapObject(table);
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
    const GifCase cases[] = {
        {"whole.gif", 24, 13, 0, 0, 24, 13, false, false, -1},
        {"interlaced.gif", 24, 13, 0, 0, 24, 13, true, false, -1},
        {"interlaced_short.gif", 9, 7, 0, 0, 9, 7, true, false, -1},
        {"offset.gif", 30, 20, 5, 3, 17, 11, false, true, -1},
        {"offset_interlaced_transparent.gif", 30, 20, 7, 6, 20, 14, true, true, 27},
        {"transparent.gif", 16, 16, 0, 0, 16, 16, false, false, 0},
        {"one_pixel.gif", 40, 30, 39, 29, 1, 1, false, false, -1},
    };
    for (const GifCase& c : cases) {
        WriteGif(In(c.name), c);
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

// A lossless image of the pattern, as a bare bitstream for a frame or a still file.
std::vector<uint8_t> LosslessPattern(int width, int height) {
    const std::vector<uint8_t> rgba = Pattern(width, height);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;  // colours under alpha 0 kept
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    EXPECT_TRUE(WebPPictureImportRGBA(&picture, rgba.data(), width * 4) &&
                WebPEncode(&config, &picture));
    WebPPictureFree(&picture);
    std::vector<uint8_t> bytes(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return bytes;
}

// A lossless file holds its straight colours exactly, under every alpha: they read as they were
// written, as a PNG's do. (OpenImageIO's reader gave colours multiplied by their alpha, whatever
// it was asked for, so that translucent pixels of a WebP layer read darker than the same
// pixels of a PNG.) An opaque lossy file reads as OpenImageIO reads it.
TEST_F(LayerPartsTest, StillWebpReadsItsStraightColours) {
    const std::vector<uint8_t> rgba = Pattern(21, 13);
    const std::vector<uint8_t> lossless = LosslessPattern(21, 13);
    WriteBytes(In("lossless.webp"), lossless.data(), lossless.size());
    Rgba written{21, 13, {}};
    for (const uint8_t value : rgba) {
        written.values.push_back(value / 255.0f);
    }
    ExpectSame(ToolRead(In("lossless.webp")), written, "lossless.webp");

    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    uint8_t* lossy = nullptr;
    const size_t size = WebPEncodeRGB(rgb.data(), 21, 13, 21 * 3, 90, &lossy);
    WriteBytes(In("lossy.webp"), lossy, size);
    WebPFree(lossy);
    ExpectSame(ToolRead(In("lossy.webp")), OiioRead(In("lossy.webp")), "lossy.webp");
}

TEST_F(LayerPartsTest, AnimatedWebpReadsAsItsFirstFrameOnItsCanvas) {
    const struct {
        std::string name;
        int left, top;  // even, as WebP stores them
        WebPMuxAnimBlend blend;
    } cases[] = {
        {"at_corner.webp", 0, 0, WEBP_MUX_NO_BLEND},
        {"offset_blended.webp", 4, 2, WEBP_MUX_BLEND},
        {"at_far_corner.webp", 12, 10, WEBP_MUX_NO_BLEND},
    };
    const std::vector<uint8_t> first = LosslessPattern(11, 6);
    const std::vector<uint8_t> second = LosslessPattern(23, 16);
    for (const auto& c : cases) {
        const std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
        for (const auto& [bitstream, left, top] :
             {std::tuple{&first, c.left, c.top}, std::tuple{&second, 0, 0}}) {
            WebPMuxFrameInfo frame{};
            frame.bitstream = {bitstream->data(), bitstream->size()};
            frame.x_offset = left;
            frame.y_offset = top;
            frame.duration = 100;
            frame.id = WEBP_CHUNK_ANMF;
            frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
            frame.blend_method = c.blend;
            ASSERT_EQ(WebPMuxPushFrame(mux.get(), &frame, 1), WEBP_MUX_OK) << c.name;
        }
        const WebPMuxAnimParams animation{0xff102030u, 0};
        WebPData assembled{};
        ASSERT_EQ(WebPMuxSetAnimationParams(mux.get(), &animation), WEBP_MUX_OK);
        ASSERT_EQ(WebPMuxSetCanvasSize(mux.get(), 23, 16), WEBP_MUX_OK);
        ASSERT_EQ(WebPMuxAssemble(mux.get(), &assembled), WEBP_MUX_OK);
        WriteBytes(In(c.name), assembled.bytes, assembled.size);
        WebPDataClear(&assembled);
        ExpectSame(ToolRead(In(c.name)), AnimationRead(In(c.name)), c.name);
    }
}

}  // namespace
