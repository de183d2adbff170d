// Written images are checked against what was written: a byte the disk damages on its way, in a
// type that keeps no checksum over its pixels, fails the write and keeps the old file, unless it
// changed no pixel.
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tools/damaging_disk.h"
#include "tools/image_output.h"

namespace {

namespace fs = std::filesystem;
using tool::ChannelDepth;

// A frame of smooth colour and varying alpha with some grain, as rendered frames are: neither
// so flat that a compressor makes nothing of it nor so random that it cannot compress.
std::vector<std::byte> Frame(int width, int height, ChannelDepth depth) {
    std::vector<float> values;
    uint32_t grain = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const float noise = static_cast<float>(grain >> 24) / 2550.0f;
            values.insert(values.end(), {static_cast<float>(x) / static_cast<float>(width) + noise,
                                         static_cast<float>(y) / static_cast<float>(height),
                                         0.5f + 0.4f * std::sin(static_cast<float>(x + y) * 0.05f),
                                         x < width / 2 ? 1.0f : 0.25f + noise});
        }
    }
    const OIIO::TypeDesc type = tool::ChannelType(depth);
    std::vector<std::byte> frame(values.size() * type.size());
    OIIO::convert_pixel_values(OIIO::TypeDesc::FLOAT, values.data(), type, frame.data(),
                               static_cast<int>(values.size()));
    return frame;
}

// Every channel of every pixel of an image file, in the file's own channel type; empty when it
// cannot be read.
std::vector<std::byte> StoredPixels(const std::string& path) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    if (!input) {
        return {};
    }
    const OIIO::ImageSpec& image = input->spec();
    std::vector<std::byte> pixels(image.image_bytes(true));
    if (!input->read_image(0, 0, 0, image.nchannels, OIIO::TypeDesc::UNKNOWN, pixels.data()) ||
        input->has_error()) {
        return {};
    }
    return pixels;
}

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ImageWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kavel_image_write_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

// Each type that stores pixels exactly, at each depth it is written in, with one byte damaged at
// a dozen places spread over the file: the tool either refuses the write, keeping the old file,
// or the file holds exactly the pixels of an undamaged write (the byte was one no pixel depends
// on, say a date).
TEST_F(ImageWriteTest, ADamagedWriteFailsUnlessItHoldsTheFramesPixels) {
    constexpr int Width = 256;
    constexpr int Height = 144;
    constexpr int Places = 12;
    const struct {
        const char* extension;
        ChannelDepth depth;
        // Header bytes a reader trusts too far, damaged too: the top byte of the size of a DPX
        // file's user data, which OpenImageIO would allocate, gigabytes, and then abort.
        std::vector<uint64_t> trusted = {};
    } cases[] = {
        {"tif", ChannelDepth::Bits8},       {"tif", ChannelDepth::Bits16},
        {"tif", ChannelDepth::Float},       {"bmp", ChannelDepth::Bits8},
        {"tga", ChannelDepth::Bits8},       {"tga", ChannelDepth::Float},
        {"dpx", ChannelDepth::Bits8, {35}}, {"dpx", ChannelDepth::Bits16, {35}},
        {"dpx", ChannelDepth::Float, {35}}, {"png", ChannelDepth::Bits8},
        {"png", ChannelDepth::Float},       {"exr", ChannelDepth::Bits8},
        {"exr", ChannelDepth::Float},       {"jp2", ChannelDepth::Bits8},
        {"jp2", ChannelDepth::Bits16},
    };
    const std::string old = "the file that was there";
    for (const auto& c : cases) {
        const std::string name = std::string("d") +
                                 std::to_string(tool::ChannelType(c.depth).size() * 8) + "." +
                                 c.extension;
        const std::string path = (dir_ / name).string();
        const std::vector<std::byte> frame = Frame(Width, Height, c.depth);
        tool::WriteRgbaImage(path, Width, Height, c.depth, frame.data());
        const std::vector<std::byte> pixels = StoredPixels(path);
        ASSERT_FALSE(pixels.empty()) << name;
        const uintmax_t size = fs::file_size(path);
        std::vector<uint64_t> offsets = c.trusted;
        for (int place = 0; place < Places; ++place) {
            offsets.push_back(size * static_cast<uint64_t>(place) / Places + 7);
        }
        int refused = 0;
        for (const uint64_t offset : offsets) {
            const std::string what = name + ", byte " + std::to_string(offset) + " of " +
                                     std::to_string(size) + " damaged";
            std::ofstream(path, std::ios::binary) << old;
            try {
                const tool_test::DamagedByte damaged(offset);
                tool::WriteRgbaImage(path, Width, Height, c.depth, frame.data());
            } catch (const std::runtime_error& e) {
                ++refused;
                EXPECT_NE(std::string(e.what()).find("cannot write " + path + ": "),
                          std::string::npos)
                    << what << ": " << e.what();
                EXPECT_EQ(Contents(path), old) << what;
                continue;
            }
            EXPECT_EQ(StoredPixels(path), pixels) << what << ": written with other pixels";
        }
        // Most bytes of a file are pixels.
        EXPECT_GT(refused, Places / 2) << name;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().front() == '.') {
                left.push_back(entry.path().filename().string());
            }
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << name;
    }
}

}  // namespace
