// Written images are checked against what was written: a file that does not hold every byte its
// writer gave it, in any type, fails the write and keeps the old file.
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

// Bytes of a header that say what the pixels mean, where the type's writer put them in `file`:
// damaged, they change an orientation, a channel's name or role, a window, not one pixel value.
// NotFound where the field is not where the type keeps it.
constexpr uint64_t NotFound = UINT64_MAX;
struct HeaderByte {
    std::string field;
    uint64_t offset;
};

uint32_t Unsigned(const std::string& file, uint64_t at, int size, bool big_endian) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(file.at(at + static_cast<uint64_t>(i)));
        value |= uint32_t{byte} << 8 * (big_endian ? size - 1 - i : i);
    }
    return value;
}

// Where the value of a one-number TIFF tag lies in its directory entry; its low byte.
uint64_t TiffTagValue(const std::string& file, uint16_t tag) {
    const bool big = file.compare(0, 2, "MM") == 0;
    const uint64_t directory = Unsigned(file, 4, 4, big);
    if (directory + 2 > file.size()) {
        return NotFound;
    }
    const uint32_t entries = Unsigned(file, directory, 2, big);
    for (uint64_t at = directory + 2; at < directory + 2 + entries * 12 && at + 12 <= file.size();
         at += 12) {
        if (Unsigned(file, at, 2, big) == tag) {
            return at + (big ? 9 : 8);
        }
    }
    return NotFound;
}

// Where the value of an OpenEXR header attribute starts, after its name, type and size.
uint64_t ExrAttribute(const std::string& file, const std::string& name, const std::string& type) {
    const size_t at = file.find(name + '\0' + type + '\0');
    return at == std::string::npos ? NotFound : at + name.size() + type.size() + 2 + 4;
}

std::vector<HeaderByte> MeaningfulHeaderBytes(const std::string& extension,
                                              const std::string& file) {
    if (extension == "tif") {
        return {{"Orientation", TiffTagValue(file, 274)},
                {"ExtraSamples", TiffTagValue(file, 338)}};
    }
    if (extension == "dpx") {
        // The low byte of a 16-bit orientation, in the file's byte order; the top byte of the
        // size of its user data, which OpenImageIO's reader would allocate, gigabytes, and abort.
        const bool big = file.compare(0, 4, "SDPX") == 0;
        return {{"orientation", big ? 769u : 768u},
                {"descriptor of the first element", 800},
                {"user data size", big ? 32u : 35u}};
    }
    if (extension == "exr") {
        // Channels are listed by name: A comes first. The window's largest x follows its least x
        // and y.
        const uint64_t channels = ExrAttribute(file, "channels", "chlist");
        const uint64_t window = ExrAttribute(file, "displayWindow", "box2i");
        return {{"the first channel's name", channels},
                {"displayWindow", window == NotFound ? NotFound : window + 8}};
    }
    if (extension == "tga") {
        // The image descriptor holds the alpha bits; the extension area, which the footer finds,
        // says what they are at byte 494.
        const uint64_t footer = file.size() - 26;
        const uint64_t extension_area = Unsigned(file, footer, 4, false);
        return {{"image descriptor", 17},
                {"alpha type", file.compare(footer + 8, 16, "TRUEVISION-XFILE") == 0 &&
                                       extension_area + 495 <= footer
                                   ? extension_area + 494
                                   : NotFound}};
    }
    if (extension == "png") {
        return {{"colour type", 25}};
    }
    return {};
}

// Each type written, at each depth it is written in, its bytes damaged on their way to the disk
// one at a time (its first bytes, the header fields that say what its pixels mean, a dozen places
// spread over it, its last byte), or its last byte lost, each write reported whole: the tool
// refuses every one with the reason, keeps the old file and leaves no temporary file.
TEST_F(ImageWriteTest, AByteDamagedOrLostOnItsWayToTheDiskFailsTheWrite) {
    constexpr int Places = 12;
    const struct {
        const char* extension;
        ChannelDepth depth;
        // OpenImageIO's WebP writer takes over a second for the larger frame.
        int width = 256;
        int height = 144;
    } cases[] = {
        {"tif", ChannelDepth::Bits8},  {"tif", ChannelDepth::Bits16},
        {"tif", ChannelDepth::Float},  {"bmp", ChannelDepth::Bits8},
        {"tga", ChannelDepth::Bits8},  {"tga", ChannelDepth::Float},
        {"dpx", ChannelDepth::Bits8},  {"dpx", ChannelDepth::Bits16},
        {"dpx", ChannelDepth::Float},  {"png", ChannelDepth::Bits8},
        {"png", ChannelDepth::Float},  {"exr", ChannelDepth::Bits8},
        {"exr", ChannelDepth::Float},  {"jp2", ChannelDepth::Bits8},
        {"jp2", ChannelDepth::Bits16}, {"jpg", ChannelDepth::Bits8},
        {"gif", ChannelDepth::Bits8},  {"webp", ChannelDepth::Bits8, 96, 54},
    };
    const std::string old = "the file that was there";
    for (const auto& c : cases) {
        const std::string name = std::string("d") +
                                 std::to_string(tool::ChannelType(c.depth).size() * 8) + "." +
                                 c.extension;
        const std::string path = (dir_ / name).string();
        const std::vector<std::byte> frame = Frame(c.width, c.height, c.depth);
        tool::WriteRgbaImage(path, c.width, c.height, c.depth, frame.data());
        ASSERT_FALSE(StoredPixels(path).empty()) << name;
        const std::string written = Contents(path);
        const uint64_t size = written.size();
        struct Harm {
            std::string what;
            tool_test::Damage damage;
            uint64_t offset;
        };
        std::vector<Harm> harms = {{"first byte", tool_test::Damage::FlippedByte, 0},
                                   {"fourth byte", tool_test::Damage::FlippedByte, 3}};
        for (const HeaderByte& header : MeaningfulHeaderBytes(c.extension, written)) {
            ASSERT_NE(header.offset, NotFound) << name << ": no " << header.field;
            harms.push_back({header.field, tool_test::Damage::FlippedByte, header.offset});
        }
        for (int place = 0; place < Places; ++place) {
            harms.push_back({"a byte inside", tool_test::Damage::FlippedByte,
                             size * static_cast<uint64_t>(place) / Places + 7});
        }
        harms.push_back({"last byte", tool_test::Damage::FlippedByte, size - 1});
        harms.push_back({"last byte", tool_test::Damage::LostEnd, size - 1});
        for (const Harm& harm : harms) {
            const bool lost = harm.damage == tool_test::Damage::LostEnd;
            const std::string what = name + ", " + harm.what + " (" + std::to_string(harm.offset) +
                                     " of " + std::to_string(size) + ") " +
                                     (lost ? "lost" : "damaged");
            const std::string reason = lost ? "it is " + std::to_string(harm.offset) +
                                                  " bytes long, not the " + std::to_string(size) +
                                                  " written"
                                            : "it holds other bytes than were written, from byte " +
                                                  std::to_string(harm.offset);
            std::ofstream(path, std::ios::binary) << old;
            try {
                const tool_test::DamagingDisk disk(harm.damage, harm.offset);
                tool::WriteRgbaImage(path, c.width, c.height, c.depth, frame.data());
                ADD_FAILURE() << what << ": written";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), "cannot write " + path + ": " + reason) << what;
            }
            EXPECT_TRUE(Contents(path) == old) << what << ": the old file replaced";
        }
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
