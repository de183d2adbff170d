// kavel render as a user runs it: files written for one frame and a sequence, the same frames
// from several render threads as from one, frames far from time 0 rendered at their time, layers
// at any depth handed at the frame's, layer files' channels taken by their meaning, and a clear
// error with exit status 1 for bad values, an unreadable layer, an unwritable output, an unusable
// module file, render threads that cannot start and a frame the effect cannot render.
#include <OpenImageIO/imageio.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/render/tool_runner.h"

namespace {

namespace fs = std::filesystem;

using tool_test::Contents;
using tool_test::ImageFacts;
using tool_test::ReadImage;
using tool_test::ToolRun;

// kavel render ARGUMENTS after the shell commands `setup`.
ToolRun Kavel(const std::string& arguments, const std::string& setup = "") {
    return tool_test::RunKavel("render " + arguments, setup);
}

// A user of this run's own, without root's exemption from the task limit. The limit counts
// every task of the user, so runs at the same time must not share one.
uid_t OwnUser() {
    return 2000000000u + static_cast<uid_t>(getpid()) % 1000000u;
}

// A command prefix that runs the rest as OwnUser().
std::string AsOwnUser() {
    const std::string id = std::to_string(OwnUser());
    return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

// A copy of the built module at `path` whose ELF header, section name table header and property
// section header `change` edits, with `trailing` zero bytes after it.
std::string ModuleCopy(const std::string& path,
                       const std::function<void(Elf64_Ehdr&, Elf64_Shdr&, Elf64_Shdr&)>& change,
                       size_t trailing = 0) {
    std::string bytes = Contents(KAVEL_MODULE_FILE);
    bytes.resize(bytes.size() + trailing);
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto at = [&](size_t i) { return header.e_shoff + i * sizeof(Elf64_Shdr); };
    Elf64_Shdr names;
    std::memcpy(&names, bytes.data() + at(header.e_shstrndx), sizeof names);
    size_t resource_at = 0;
    Elf64_Shdr resource{};
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, bytes.data() + at(i), sizeof sh);
        if (std::strcmp(bytes.data() + names.sh_offset + sh.sh_name, ".pipl") == 0) {
            resource_at = at(i);
            resource = sh;
        }
    }
    const size_t names_at = at(header.e_shstrndx);
    change(header, names, resource);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + names_at, &names, sizeof names);
    std::memcpy(bytes.data() + resource_at, &resource, sizeof resource);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Shell commands that stop a tool gone wrong, say one that reads a huge or endless file whole,
// before it fills the machine's memory or runs on: far beyond what the tool takes, loaded or
// not, so that they never decide a row that works. Under the sanitizers, whose shadow memory
// does not fit an address-space cap, the sanitizer ends the tool at a resident size instead.
std::string RunawayGuards() {
    // Refusing a module file takes the tool 0.4 s of processor time, 1.0 to 2.6 s under ASan
    // beside other tests: a hang guard more than twenty times that.
    const std::string processor = "ulimit -t 60 && ";
#if defined(__SANITIZE_ADDRESS__)
    return processor + "ASAN_OPTIONS=\"$ASAN_OPTIONS:hard_rss_limit_mb=8192\" ";
#elif defined(__SANITIZE_THREAD__)
    return processor + "TSAN_OPTIONS=\"$TSAN_OPTIONS hard_rss_limit_mb=8192\" ";
#else
    return processor + "ulimit -v 8388608 && ";
#endif
}

using RenderToolTest = tool_test::ToolTest;

TEST_F(RenderToolTest, WritesOneFrameInEveryDepth) {
    for (const auto& [depth, name] :
         {std::pair{"8", "f8.png"}, std::pair{"16", "f16.tif"}, std::pair{"32", "f32.exr"}}) {
        const ToolRun run = Kavel("--size 24x16 --depth " + std::string(depth) + " -o " + In(name));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("wrote " + In(name)), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(In(name)));
    }
}

// A PNG sequence and a 16-bit TIFF one, whose writer hands its strips to a worker pool (the
// ThreadSanitizer run covers this test). TIFF files carry their time of writing, so frames are
// compared by their pixels.
TEST_F(RenderToolTest, SeveralThreadsWriteTheFramesOfOneThread) {
    const std::string common =
        "--size 32x18 --frames 2-7 --fps 24 --set LoopEvolution=on "
        "--set Evolution@0=0 --set Evolution@1=360 --set LinesVisible=on";
    const struct {
        std::string extension;
        int depth;
        int threads;
    } cases[] = {
        {"png", 8, 3},
        {"tif", 16, 4},
    };
    for (const auto& c : cases) {
        const std::string sequence = c.extension + std::to_string(c.depth);
        SCOPED_TRACE(sequence + " on " + std::to_string(c.threads) + " threads");
        const std::string arguments = common + " --depth " + std::to_string(c.depth);
        const auto frame = [&](const std::string& run, int k) {
            return In(run + "_" + sequence + "_00" + std::to_string(k) + "." + c.extension);
        };
        const ToolRun one =
            Kavel(arguments + " --threads 1 -o " + In("one_" + sequence + "_###." + c.extension));
        ASSERT_EQ(one.status, 0) << one.output;
        const ToolRun several = Kavel(arguments + " --threads " + std::to_string(c.threads) +
                                      " -o " + In("several_" + sequence + "_###." + c.extension));
        ASSERT_EQ(several.status, 0) << several.output;
        EXPECT_NE(several.output.find("wrote 6 frames"), std::string::npos) << several.output;
        for (int k = 2; k <= 7; ++k) {
            const ImageFacts a = ReadImage(frame("one", k));
            ASSERT_FALSE(a.pixels.empty()) << "frame " << k;
            const ImageFacts b = ReadImage(frame("several", k));
            EXPECT_EQ(a.channels, b.channels) << "frame " << k;
            EXPECT_EQ(a.pixels, b.pixels) << "frame " << k;
        }
        EXPECT_NE(ReadImage(frame("one", 2)).pixels, ReadImage(frame("one", 3)).pixels);
    }
}

TEST_F(RenderToolTest, TakesLayersFromImageFiles) {
    ASSERT_EQ(Kavel("--size 16x16 -o " + In("layer.png")).status, 0);
    const ToolRun run =
        Kavel("--size 16x8 --layer1 " + In("layer.png") + " --layer2 " + In("layer.png") +
              " --layer3 " + In("layer.png") + " --set ColorizeMode=2 -o " + In("layered.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(Contents(In("layered.png")), "");
}

// A 16x16 image of one value per channel, with the channels' names (which only some types
// keep), stored as `stored` where its type holds that.
void WriteFlatImage(const std::string& path, const std::vector<std::string>& names,
                    const std::vector<float>& values, OIIO::TypeDesc stored) {
    OIIO::ImageSpec image(16, 16, static_cast<int>(values.size()), stored);
    image.channelnames = names;
    image.alpha_channel = -1;
    image.z_channel = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "A") {
            image.alpha_channel = static_cast<int>(i);
        } else if (names[i] == "Z") {
            image.z_channel = static_cast<int>(i);
        }
    }
    image.attribute("oiio:UnassociatedAlpha", 1);
    std::vector<float> pixels;
    for (int i = 0; i < 16 * 16; ++i) {
        pixels.insert(pixels.end(), values.begin(), values.end());
    }
    auto output = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(output && output->open(path, image)) << path;
    ASSERT_TRUE(output->write_image(OIIO::TypeDesc::FLOAT, pixels.data())) << path;
    ASSERT_TRUE(output->close()) << path;
}

// A layer file's channels are taken by their meaning: a frame coloured by layer 3 is the frame
// of a typed layer of the colour and alpha the file means (values that 8 bits hold exactly).
TEST_F(RenderToolTest, ReadsLayerChannelsByTheirMeaning) {
    const struct {
        std::string file;
        std::vector<std::string> channels;
        std::vector<float> values;
        std::string layer;  // the colour and alpha meant
        OIIO::TypeDesc stored = OIIO::TypeDesc::FLOAT;
    } cases[] = {
        {"rgbz.exr", {"R", "G", "B", "Z"}, {0.8f, 0.2f, 0.4f, 0.6f}, "0.8,0.2,0.4,1"},
        {"rgba.exr", {"R", "G", "B", "A"}, {0.8f, 0.2f, 0.4f, 0.6f}, "0.8,0.2,0.4,0.6"},
        {"rgb.tif", {"R", "G", "B"}, {0.8f, 0.2f, 0.4f}, "0.8,0.2,0.4,1"},
        {"grey.png", {"Y"}, {0.6f}, "0.6,0.6,0.6,1"},
        {"grey_alpha.png", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2"},
        {"grey_depth.exr", {"Y", "Z"}, {0.6f, 0.2f}, "0.6,0.6,0.6,1"},
        {"UPPER.PNG", {"R", "G", "B", "A"}, {0.8f, 0.2f, 0.4f, 0.6f}, "0.8,0.2,0.4,0.6"},
        // Names, not positions: grey second, colour without red, colour beside grey.
        {"depth_grey.exr", {"X", "Y"}, {0.2f, 0.4f}, "0.4,0.4,0.4,1"},
        {"green_blue.exr", {"G", "B"}, {0.4f, 0.6f}, "0,0.4,0.6,1"},
        {"red_grey.exr", {"R", "Y"}, {0.2f, 0.4f}, "0.2,0,0,1"},
        // Types that keep no names: two channels are grey and alpha, whatever OpenImageIO names
        // them (R and G here), and whether or not the file marks the second as alpha.
        {"grey_alpha.tga", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2", OIIO::TypeDesc::UINT8},
        {"grey_alpha8.fits", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2", OIIO::TypeDesc::UINT8},
        {"grey_alpha32.fits", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2"},
        {"grey_alpha.rla", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2", OIIO::TypeDesc::UINT8},
        {"grey_unmarked.tif", {"Y", "Z"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2", OIIO::TypeDesc::UINT8},
        {"grey_alpha.tif", {"Y", "A"}, {0.6f, 0.2f}, "0.6,0.6,0.6,0.2", OIIO::TypeDesc::UINT8},
        // A channel the file marks as alpha is the alpha, wherever it lies: TIFF's extra samples
        // mark the fifth, and leave the fourth unmarked.
        {"rgbza.tif",
         {"R", "G", "B", "Z", "A"},
         {0.2f, 0.4f, 0.6f, 0.5f, 0.8f},
         "0.2,0.4,0.6,0.8",
         OIIO::TypeDesc::UINT8},
        // An RLA file marks its alpha as matte channels, and has none here: its depth, an
        // auxiliary channel, is neither colour nor alpha.
        {"rgbz8.rla",
         {"R", "G", "B", "Z"},
         {0.2f, 0.4f, 0.6f, 0.5f},
         "0.2,0.4,0.6,1",
         OIIO::TypeDesc::UINT8},
        {"rgbz16.rla",
         {"R", "G", "B", "Z"},
         {0.2f, 0.4f, 0.6f, 0.5f},
         "0.2,0.4,0.6,1",
         OIIO::TypeDesc::UINT16},
        {"rgbz32.rla", {"R", "G", "B", "Z"}, {0.2f, 0.4f, 0.6f, 0.5f}, "0.2,0.4,0.6,1"},
        {"grey_depth.rla", {"Y", "Z"}, {0.6f, 0.2f}, "0.6,0.6,0.6,1", OIIO::TypeDesc::UINT8},
    };
    const std::string frame = "--size 16x16 --set ColorizeMode=2 ";
    const auto reference = [&](const std::string& layer) {
        const std::string file = In("typed_" + layer + ".png");
        if (!fs::exists(file)) {
            EXPECT_EQ(Kavel(frame + "--set Layer3=16x16@32:" + layer + " -o " + file).status, 0);
        }
        return Contents(file);
    };
    // The layer's alpha shows in such a frame.
    ASSERT_NE(reference("0.8,0.2,0.4,1"), reference("0.8,0.2,0.4,0.6"));
    for (const auto& c : cases) {
        WriteFlatImage(In(c.file), c.channels, c.values, c.stored);
        const ToolRun run = Kavel(frame + "--layer3 " + In(c.file) + " -o " + In(c.file + ".png"));
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.output;
        EXPECT_EQ(Contents(In(c.file + ".png")), reference(c.layer)) << c.file;
    }
}

// Frames and times whose counts in the host's record pass 32 bits at a fine time scale: each is
// the frame of its own time, the evolution keyed to 180 degrees at 100000 s and held at 360
// after 200000 s.
TEST_F(RenderToolTest, FramesFarFromTimeZeroAreRenderedAtTheirTime) {
    const std::string keys = "--size 16x16 --set Evolution@0=0 --set Evolution@200000=360 ";
    const struct {
        std::string arguments;
        std::string file;
        std::string evolution;
    } cases[] = {
        {"--time 100000 -o " + In("t.png"), "t.png", "180"},
        {"--time 100000 --fps 1000 -o " + In("t1000.png"), "t1000.png", "180"},
        {"--frames 3000000 -o " + In("f_#.png"), "f_3000000.png", "180"},
        {"--frames 100000000 --fps 1000 -o " + In("g_#.png"), "g_100000000.png", "180"},
        // The range ends at the last 32-bit frame number, and ends.
        {"--frames 2147483646-2147483647 -o " + In("h_#.png"), "h_2147483647.png", "360"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Kavel(keys + c.arguments);
        ASSERT_EQ(run.status, 0) << c.arguments << ": " << run.output;
        const std::string reference = In("evolution_" + c.evolution + ".png");
        if (!fs::exists(reference)) {
            ASSERT_EQ(
                Kavel("--size 16x16 --set Evolution=" + c.evolution + " -o " + reference).status,
                0);
        }
        const std::string frame = Contents(In(c.file));
        ASSERT_FALSE(frame.empty()) << c.arguments;
        EXPECT_EQ(frame, Contents(reference)) << c.arguments;
    }
}

// A layer typed at another depth than the frame's gives the frame of that layer at the frame's
// depth, where the grey 0.5 is the same value at both depths. (Float frames go to EXR files,
// which carry their time of writing; the conversion to float is tested in-process.)
TEST_F(RenderToolTest, LayersAtAnyDepthAreHandedAtTheFramesDepth) {
    const struct {
        std::string depth;
        std::vector<std::string> layer_depths;  // besides the frame's own
    } cases[] = {
        {"8", {"16", "32"}},
        {"16", {"32"}},
    };
    const auto render = [&](const std::string& depth, const std::string& layer,
                            const std::string& file) {
        const std::string set =
            layer.empty() ? "" : " --set Layer1=16x16@" + layer + ":0.5,0.5,0.5,1";
        const ToolRun run = Kavel("--size 16x16 --depth " + depth + set + " -o " + In(file));
        EXPECT_EQ(run.status, 0) << run.output;
        return Contents(In(file));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("frame depth " + c.depth);
        const std::string own = render(c.depth, c.depth, "own" + c.depth + ".png");
        ASSERT_FALSE(own.empty());
        EXPECT_NE(own, render(c.depth, "", "none" + c.depth + ".png"));
        for (const std::string& layer : c.layer_depths) {
            EXPECT_EQ(render(c.depth, layer, "at" + layer + "_" + c.depth + ".png"), own)
                << "layer depth " << layer;
        }
    }
}

// A grey image of width x height as a binary PGM file.
void WriteGreyImage(const std::string& path, int width, int height) {
    std::ofstream file(path, std::ios::binary);
    file << "P5\n" << width << " " << height << "\n255\n";
    file << std::string(static_cast<size_t>(width) * static_cast<size_t>(height), '\x80');
}

// Layer files are taken up to the longest side the effect can take, and refused beyond it.
TEST_F(RenderToolTest, TakesLayerFilesUpToTheEffectsLimit) {
    struct Case {
        int width;
        int height;
        bool taken;
    };
    for (const Case c : {Case{16384, 1, true}, Case{16385, 1, false}, Case{1, 16385, false}}) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        WriteGreyImage(In(name + ".pgm"), c.width, c.height);
        const ToolRun run =
            Kavel("--size 8x4 --layer1 " + In(name + ".pgm") + " -o " + In(name + ".png"));
        EXPECT_EQ(run.status == 0, c.taken) << name << ": " << run.output;
        EXPECT_EQ(fs::exists(In(name + ".png")), c.taken) << name;
        if (!c.taken) {
            EXPECT_NE(run.output.find("1 to 16384 pixels"), std::string::npos)
                << name << ": " << run.output;
        }
    }
}

// Bytes of a file format's fields: whole numbers of `bytes` bytes, most significant first or last.
std::string BigEndian(uint64_t value, int bytes) {
    std::string field;
    for (int i = bytes - 1; i >= 0; --i) {
        field += static_cast<char>(value >> (8 * i));
    }
    return field;
}

std::string LittleEndian(uint64_t value, int bytes) {
    std::string field;
    for (int i = 0; i < bytes; ++i) {
        field += static_cast<char>(value >> (8 * i));
    }
    return field;
}

// A PNG chunk, with its checksum.
std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return BigEndian(data.size(), 4) + body + BigEndian(crc, 4);
}

// A FITS header of these cards (keyword and value), and a block of data.
std::string FitsFile(const std::vector<std::pair<std::string, std::string>>& cards) {
    std::string header;
    for (const auto& [keyword, value] : cards) {
        std::string card = keyword;
        card.resize(8, ' ');
        card += "= " + std::string(20 - std::min<size_t>(value.size(), 20), ' ') + value;
        card.resize(80, ' ');
        header += card;
    }
    header += "END";
    header.resize(2880, ' ');
    return header + std::string(2880, '\0');
}

// A zlib stream of `data`, as PNG's image data chunks hold.
std::string Deflated(const std::string& data) {
    std::string stream(compressBound(static_cast<uLong>(data.size())), '\0');
    uLongf length = stream.size();
    EXPECT_EQ(
        compress(reinterpret_cast<Bytef*>(stream.data()), &length,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
        Z_OK);
    stream.resize(length);
    return stream;
}

// A grey image of `side` pixels square as OpenImageIO writes `path`'s type, tiled where `tile`
// is not 0, with the writer's attribute `switched_on` set to 1 where it is given.
std::string WrittenImage(const std::string& path, int side, int tile = 0,
                         const std::string& switched_on = "") {
    OIIO::ImageSpec image(side, side, 3, OIIO::TypeDesc::UINT8);
    image.tile_width = image.tile_height = tile;
    if (!switched_on.empty()) {
        image.attribute(switched_on, 1);
    }
    const std::vector<unsigned char> pixels(image.image_bytes(), 100);
    auto output = OIIO::ImageOutput::create(path);
    EXPECT_TRUE(output && output->open(path, image) &&
                output->write_image(OIIO::TypeDesc::UINT8, pixels.data()) && output->close())
        << path;
    return Contents(path);
}

// A 16x16 lossless WebP of noise, whose VP8L header then claims `side` pixels square: its data
// holds 256 pixels that repeat nothing, and no more.
std::string LosslessNoiseClaiming(const std::string& path, uint32_t side) {
    OIIO::ImageSpec image(16, 16, 3, OIIO::TypeDesc::UINT8);
    image.attribute("compression", "lossless");
    std::vector<unsigned char> pixels(image.image_bytes());
    std::mt19937 random(1);
    for (unsigned char& p : pixels) {
        p = static_cast<unsigned char>(random());
    }
    auto output = OIIO::ImageOutput::create(path);
    EXPECT_TRUE(output && output->open(path, image) &&
                output->write_image(OIIO::TypeDesc::UINT8, pixels.data()) && output->close())
        << path;
    std::string file = Contents(path);
    // After the chunk's tag, its length and the signature byte: 14 bits of width less one, 14 of
    // height less one, then the alpha and version bits, kept.
    const size_t at = file.find("VP8L") + 9;
    EXPECT_LT(at + 4, file.size());
    uint32_t header = 0;
    for (size_t i = 4; i-- > 0;) {
        header = header << 8 | static_cast<unsigned char>(file[at + i]);
    }
    const uint32_t claimed = (header & ~((1u << 28) - 1)) | (side - 1) | (side - 1) << 14;
    return file.replace(at, 4, LittleEndian(claimed, 4));
}

// The start of a TIFF directory entry of a little-endian file: a tag of one 16-bit value.
std::string TiffEntry(int tag) {
    return LittleEndian(static_cast<uint64_t>(tag), 2) + LittleEndian(3, 2) + LittleEndian(1, 4);
}

// `file` with the bytes from `offset` after its first `marker` replaced by `bytes`.
std::string Changed(std::string file, const std::string& marker, size_t offset,
                    const std::string& bytes) {
    const size_t at = file.find(marker);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? file : file.replace(at + offset, bytes.size(), bytes);
}

// Damaged headers that claim an image, tile or canvas far larger than their file holds are
// refused at their first missing part, or before their reader sees them, within a few hundred
// megabytes, with one line that names the file and the reason. The tool took gigabytes for each
// (a buffer of the claimed size, zero-filled, before the reader failed at its first row; the
// OpenEXR reader allocating a tile row; the GIF reader a canvas of its screen), or named no file
// ("vector::_M_default_append"), or printed libpng's own line before its message.
TEST_F(RenderToolTest, RefusesLayerFilesThatClaimMoreThanTheyHold) {
    // A screen of 0xffff pixels square with a colour table of two entries, and no image.
    const std::string gif_table = std::string("\x80\0\0", 3) + std::string(6, '\0');
    const std::string gif_screen =
        "GIF89a" + LittleEndian(0xffff, 2) + LittleEndian(0xffff, 2) + gif_table + "\x3b";
    // A first image as large as its screen, cut short within its data.
    const std::string gif_cut = "GIF89a" + LittleEndian(16384, 2) + LittleEndian(16384, 2) +
                                gif_table + "\x2c" + std::string(4, '\0') + LittleEndian(16384, 2) +
                                LittleEndian(16384, 2) + std::string("\0\x02\x0a", 3) +
                                std::string(6, 'x');
    // A first image as large as its screen, whose one sub-block of codes ends the data.
    const std::string gif_short = "GIF89a" + LittleEndian(16383, 2) + LittleEndian(16383, 2) +
                                  gif_table + "\x2c" + std::string(4, '\0') +
                                  LittleEndian(16383, 2) + LittleEndian(16383, 2) +
                                  std::string("\0\x02\x02\x44\x01\0\x3b", 7);
    const std::string tiff_entries[][4] = {
        {"256", "4", "1", "16384"}, {"257", "4", "1", "16384"}, {"258", "3", "1", "8"},
        {"259", "3", "1", "1"},     {"262", "3", "1", "2"},     {"273", "4", "1", "146"},
        {"277", "3", "1", "3"},     {"278", "4", "1", "16384"}, {"279", "4", "1", "805306368"},
        {"284", "3", "1", "1"},     {"339", "3", "1", "1"},
    };
    std::string tiff = "II*" + std::string(1, '\0') + LittleEndian(8, 4) +
                       LittleEndian(std::size(tiff_entries), 2);
    for (const auto& entry : tiff_entries) {
        tiff += LittleEndian(std::stoul(entry[0]), 2) + LittleEndian(std::stoul(entry[1]), 2) +
                LittleEndian(std::stoul(entry[2]), 4) + LittleEndian(std::stoul(entry[3]), 4);
    }
    tiff += LittleEndian(0, 4) + std::string(100, '\x80');  // the strip, at 146
    const struct {
        std::string file;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"claim.png",
         "\x89PNG\r\n\x1a\n" +
             PngChunk("IHDR", BigEndian(16384, 4) + BigEndian(16384, 4) + "\x08\x06" +
                                  std::string(3, '\0')) +
             PngChunk("IDAT", Deflated(std::string(10, '\0'))) + PngChunk("IEND", ""),
         "PNG read error: Not enough image data"},
        {"claim.tif", tiff, "TIFFReadEncodedStrip failed"},
        {"claim.bmp",
         "BM" + LittleEndian(454, 4) + LittleEndian(0, 4) + LittleEndian(54, 4) +
             LittleEndian(40, 4) + LittleEndian(16384, 4) + LittleEndian(16384, 4) +
             LittleEndian(1, 2) + LittleEndian(24, 2) + std::string(24, '\0') +
             std::string(400, '\x80'),
         "Read error: hit end of file"},
        {"claim.tga",
         std::string("\0\0\x02", 3) + std::string(9, '\0') + LittleEndian(16384, 2) +
             LittleEndian(16384, 2) + "\x18\x20" + std::string(100, '\x80'),
         "Read error: hit end of file"},
        {"claim.jpg",
         Changed(WrittenImage(In("written.jpg"), 16), "\xff\xc0", 5,
                 BigEndian(16384, 2) + BigEndian(16384, 2)),
         "premature end of data segment"},
        // libjpeg allocated a progressive image's coefficients whole, zero-filled, as the reader
        // opened the file.
        {"wide.jpg",
         Changed(WrittenImage(In("progressive.jpg"), 16, 0, "jpeg:progressive"), "\xff\xc2", 5,
                 BigEndian(16385, 2) + BigEndian(16385, 2)),
         "its JPEG frame header claims 16385x16385 pixels; a layer is 1 to 16384 pixels wide and "
         "high"},
        // Within a layer's size, but its scans hold a few hundred bytes: coefficients of 825 MiB.
        {"claim_progressive.jpg",
         Changed(WrittenImage(In("progressive.jpg"), 16, 0, "jpeg:progressive"), "\xff\xc2", 5,
                 BigEndian(16383, 2) + BigEndian(16383, 2)),
         "its progressive JPEG frame header claims 16383x16383 pixels, 6291456 blocks of 8x8 "
         "samples, which take at least one bit each in its scans (786432 bytes), but only"},
        // VP8 holds at most 16383 on a side.
        {"claim.webp",
         Changed(WrittenImage(In("written.webp"), 16), "\x9d\x01\x2a", 3,
                 LittleEndian(16383, 2) + LittleEndian(16383, 2)),
         "its WebP data is cut short"},
        // OpenImageIO's reader zero-filled 1 GiB for it before it failed.
        {"claim_lossless.webp", LosslessNoiseClaiming(In("noise.webp"), 16383),
         "its WebP data is damaged"},
        {"claim.hdr",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16384 +X 16384\n" + std::string(100, '\x80'),
         "scanline 0"},
        {"claim.ppm", "P6\n16384 16384\n255\n" + std::string(100, '\x80'),
         "the pnm reader could not read its pixels"},
        {"claim.pfm", "PF\n16384 16384\n-1.0\n" + std::string(100, '\0'),
         "the pnm reader could not read its pixels"},
        {"claim.fits",
         FitsFile({{"SIMPLE", "T"},
                   {"BITPIX", "8"},
                   {"NAXIS", "2"},
                   {"NAXIS1", "16384"},
                   {"NAXIS2", "16384"}}),
         "Hit end of file unexpectedly"},
        {"naxis.fits", FitsFile({{"SIMPLE", "T"}, {"BITPIX", "8"}, {"NAXIS", "-2147483648"}}),
         "its FITS header gives NAXIS -2147483648; FITS images have 0 to 999 axes"},
        {"axis0.fits",
         FitsFile(
             {{"SIMPLE", "T"}, {"BITPIX", "8"}, {"NAXIS", "2"}, {"NAXIS1", "0"}, {"NAXIS2", "16"}}),
         "its FITS header gives NAXIS1 0; an axis of a layer has 1 to 16384 elements"},
        // OpenJPEG decoded the whole codestream inside the reader's open(), in one tile as wide.
        // (Its writer writes a bare header for images under 32 pixels on a side.)
        {"wide.jp2",
         Changed(Changed(Changed(WrittenImage(In("written.jp2"), 64), "ihdr", 8,
                                 BigEndian(16777216, 4)),
                         "\xff\x51", 6, BigEndian(16777216, 4)),
                 "\xff\x51", 22, BigEndian(16777216, 4)),
         "its JPEG 2000 image header claims 16777216x64 pixels; a layer is 1 to 16384 pixels "
         "wide and high"},
        {"wide.j2k",
         Changed(
             Changed(WrittenImage(In("written.j2k"), 64), "\xff\x51", 6, BigEndian(16777216, 4)),
             "\xff\x51", 22, BigEndian(16777216, 4)),
         "its JPEG 2000 codestream claims an image of 16777216x64 pixels"},
        {"tiles.exr",
         Changed(WrittenImage(In("written.exr"), 16, 16), std::string("tiles\0tiledesc\0", 15), 19,
                 LittleEndian(16777216, 4)),
         "its OpenEXR tiles are 16777216x16 pixels"},
        // Sizes within a layer's, but tiles far beyond the image: the reader read whole tiles.
        {"tiles.tif",
         Changed(Changed(WrittenImage(In("written.tif"), 16, 16), TiffEntry(322), 8,
                         LittleEndian(8192, 2)),
                 TiffEntry(323), 8, LittleEndian(8192, 2)),
         "its tiles are 8192x8192 pixels, for an image of 16x16 pixels; a tile is at most as "
         "large as its image, or 1024 pixels on a side"},
        // The DPX reader filled what the file lacked: 1.25 GB for this one, and a layer of the
        // claimed size, read whole, from a header of 0 bits a sample.
        {"claim.dpx",
         Changed(WrittenImage(In("written.dpx"), 16), "XPDS", 772,
                 LittleEndian(16384, 4) + LittleEndian(16384, 4)),
         "its DPX image element claims 16384x16384 pixels of 3 samples of 8 bits: at least "
         "805306368 bytes from byte "},
        {"bits.dpx",
         Changed(WrittenImage(In("written.dpx"), 16), "XPDS", 803, std::string(1, '\0')),
         "its DPX image element gives 0 bits a sample; DPX samples have 1, 8, 10, 12, 16, 32 or "
         "64"},
        {"screen.gif", gif_screen,
         "its GIF screen is 65535x65535 pixels; a layer is 1 to 16384 pixels wide and high"},
        {"cut.gif", gif_cut, "its first GIF image's data is cut short"},
        // Its data is whole, but its codes end within the first row: OpenImageIO's reader filled
        // a canvas of its screen, 1 GiB, first.
        {"short.gif", gif_short,
         "its first GIF image's data ends or is damaged at its row 1 of 16383"},
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr long ResidentMb = 1024;  // the sanitizer's shadow and its allocator's pools
#else
    constexpr long ResidentMb = 400;  // a plain render takes 230
#endif
    for (const auto& c : cases) {
        std::ofstream(In(c.file), std::ios::binary) << c.bytes;
        const ToolRun run =
            Kavel("--size 8x8 -o " + In("out.png") + " --layer1 " + In(c.file), RunawayGuards());
        EXPECT_EQ(run.status, 1) << c.file << ": " << run.output;
        const std::string line = "kavel: cannot read the layer image " + In(c.file) + ": ";
        EXPECT_EQ(run.output.rfind(line, 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_LE(run.peak_resident_kb, ResidentMb * 1024) << c.file;
    }
    EXPECT_FALSE(fs::exists(In("out.png")));
}

// A 256x256 TIFF of noise cut to half its length: its directory is whole, its strips are not.
void WriteCutTiff(const std::string& path) {
    OIIO::ImageSpec image(256, 256, 3, OIIO::TypeDesc::UINT8);
    std::vector<unsigned char> pixels(image.image_bytes());
    std::mt19937 random(1);
    for (unsigned char& p : pixels) {
        p = static_cast<unsigned char>(random());
    }
    auto output = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(output && output->open(path, image)) << path;
    ASSERT_TRUE(output->write_image(OIIO::TypeDesc::UINT8, pixels.data())) << path;
    ASSERT_TRUE(output->close()) << path;
    output.reset();
    fs::resize_file(path, fs::file_size(path) / 2);
}

// A 16x16 image of colour and alpha as OpenImageIO writes `path`'s type, with its bytes from `at`
// changed to `bytes`.
void WriteChangedImage(const std::string& path, size_t at, const std::string& bytes) {
    WriteFlatImage(path, {"R", "G", "B", "A"}, {0.2f, 0.4f, 0.6f, 0.8f}, OIIO::TypeDesc::UINT8);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.flush()) << path;
}

TEST_F(RenderToolTest, RefusesBadInputWithAMessage) {
    std::ofstream(In("sparse.so")).close();
    fs::resize_file(In("sparse.so"), uintmax_t{4} << 30);  // 4 GiB of holes
    // More than the reader takes for a section, whatever the build: a module without debugging
    // information is smaller than that alone.
    constexpr size_t Padding = size_t{2} << 20;
    const uint64_t padded_size = fs::file_size(KAVEL_MODULE_FILE) + Padding;
    // The task limit binds only an unprivileged user: root gives its folder to one of its own.
    const bool unprivileged = geteuid() == 0 && chown(dir_.c_str(), OwnUser(), OwnUser()) == 0 &&
                              tool_test::RunKavel("--help", AsOwnUser()).status == 0;
    const struct {
        std::string arguments;
        std::string message;
        long memory_kb = 0;    // address-space cap
        long resident_mb = 0;  // the most the tool may hold resident at its peak
        int tasks = 0;         // run as OwnUser() with at most this many tasks (threads)
    } cases[] = {
        {"--size 10", "--size"},
        {"--size 9000x10", "--size"},
        {"--size 4294967360x64", "--size must be WIDTHxHEIGHT within 1x1..8192x8192"},
        {"--depth 12", "--depth"},
        {"--depth 0x10", "--depth: takes a whole number in 8..32, not '0x10'"},
        {"--depth 010", "--depth must be 8, 16 or 32, not 10"},  // decimal, not octal 8
        {"--frames 5-2", "--frames"},
        {"--frames 99999999999",
         "--frames must be FIRST-LAST or one frame number, in "
         "0..2147483647"},
        {"--frames 4294967296-4294967298 -o " + In("w_#.png"), "in 0..2147483647"},
        {"--frames 21474837 --fps 29.97 -o " + In("r_#.png"),
         "--frames reaches frame 21474837; the host's 32-bit time holds frames up to 21474836 at "
         "29.97 fps"},
        {"--frames 0-3 -o " + In("no_pattern.png"), "'#'"},
        {"--time 100000000",
         "lies beyond 71582788.23333333 seconds, the latest the host's "
         "32-bit time holds at 30 fps"},
        {"--fps 0", "--fps"},
        {"--fps 1e-9", "--fps must lie in 0.001..1000"},
        {"--threads 0", "--threads"},
        {"--threads 4294967297", "--threads: takes a whole number in 1..64"},
        {"--set Complexity=1000", "Complexity"},
        {"--set Evolution=40000", "\"Evolution\" takes values from -32768 to 32767 degrees"},
        {"--set NoSuchParam=1", "NoSuchParam"},
        {"--layer1 " + In("missing.png"), "cannot read the layer image"},
        // Only regular files of a type named by their extension: a device or a file OpenImageIO
        // would try every reader on may never end.
        {"--layer1 /dev/zero", "cannot read the layer image /dev/zero: not a regular file"},
        {"--layer1 " + In("photo"), "its name has no image file extension"},
        {"--layer1 " + In("photo.nosuchtype"), "its name has no image file extension"},
        // OpenImageIO's null type makes an image up from any file.
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("noise.null"),
         "cannot read the layer image " + In("noise.null") + ": the null type makes up an image"},
        // Damaged files: a reader that reports success over errors, and ones that give no reason.
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("cut.tif"),
         "cannot read the layer image " + In("cut.tif") + ": TIFF"},
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("cut.ppm"),
         "cannot read the layer image " + In("cut.ppm") + ": the pnm reader could not read its"},
        // Types whose readers were not tried on damaged files, or failed there, are refused
        // whatever a file holds: IFF's corrupted the tool's memory on this one, and the tool
        // went on to render.
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("damaged.iff"),
         "cannot read the layer image " + In("damaged.iff") +
             ": kavel reads only image types whose readers it has tested on damaged files (.exr, "
             ".tif, .png, .jpg, .jp2, .bmp, .tga, .rla, .hdr, .ppm, .gif, .webp, .fits, .dpx); iff "
             "is not one"},
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("damaged.vdb"),
         "cannot read the layer image " + In("damaged.vdb") + ": kavel reads only image types"},
        // Headers that OpenImageIO's readers of accepted types trust too far: a DPX file's user
        // data took gigabytes and then aborted the tool, an RLA channel type of 3 aborted it, and
        // RLA matte channels of 0 bits hung it.
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("user_data.dpx"),
         "cannot read the layer image " + In("user_data.dpx") +
             ": its DPX header claims 3506438144 bytes of user data, more than the whole file (",
         0, 1024},
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("type3.rla"),
         "cannot read the layer image " + In("type3.rla") +
             ": its RLA header gives its colour channels type 3, which RLA does not define",
         0, 1024},
        {"--size 8x8 -o " + In("l.png") + " --layer1 " + In("matte0.rla"),
         "cannot read the layer image " + In("matte0.rla") +
             ": its RLA header gives its matte channels 0 bits",
         0, 1024},
        {"--size 8x8 -o " + In("no/such/dir/out.png"), "cannot write"},
        // The module option after the subcommand is the module used.
        {"--module " + In("missing.so"),
         "cannot open module file '" + In("missing.so") + "': No such file or directory"},
        // Module files are read only where the property resource lies, and never whole: the
        // tool refuses these within a few hundred megabytes, where a whole read of either holds
        // gigabytes.
        {"--module /dev/zero", "module file '/dev/zero' is not a regular file", 0, 1024},
        {"--module " + In("sparse.so"), "'" + In("sparse.so") + "' is not a 64-bit ELF module", 0,
         1024},
        {"--size 8x8 -o " + In("m.png") + " --module " +
             ModuleCopy(In("names.so"), [](Elf64_Ehdr&, Elf64_Shdr& names,
                                           Elf64_Shdr&) { names.sh_size = uint64_t{1} << 40; }),
         "module file is damaged: its section name table claims 1099511627776 bytes"},
        {"--size 8x8 -o " + In("m.png") + " --module " +
             ModuleCopy(
                 In("resource.so"),
                 [&](Elf64_Ehdr&, Elf64_Shdr&, Elf64_Shdr& resource) {
                     resource.sh_size = padded_size - resource.sh_offset;  // within the file
                 },
                 Padding),
         "module file is damaged: section '.pipl' claims"},
        {"--size 8x8 -o " + In("m.png") + " --module " +
             ModuleCopy(In("table.so"), [](Elf64_Ehdr& header, Elf64_Shdr&,
                                           Elf64_Shdr&) { header.e_shoff = UINT64_MAX - 64; }),
         "module file is damaged: the section table lies outside the file"},
        // Threads that cannot start end the render with the reason; started ones are joined.
        // One llvmpipe thread keeps the tasks before the render threads few on any machine.
        {"--size 64x64 --frames 0-15 --threads 16 -o " + In("u_####.png"),
         "cannot start 16 render threads: only ", 0, 0, 14},
        {"--size 6000x6000 -o " + In("big.png"),
         "rendering the frame at 0 s, 6000x6000 at 8 bits: the effect answered error 4, out of "
         "memory"},
        {"--size 8x8 --set Layer1=16384x16384@32 -o " + In("huge.png"),
         "out of memory for --set Layer1=16384x16384@32", 4000000},
    };
    for (const char* name : {"photo", "photo.nosuchtype", "noise.null", "damaged.vdb"}) {
        std::ofstream(In(name), std::ios::binary) << std::string(4096, '\0');
    }
    std::ofstream(In("cut.ppm"), std::ios::binary) << "P6\n8 8\n255\nabc";
    WriteCutTiff(In("cut.tif"));
    // The first run of its first tile made a literal of 128 bytes, which IFF's reader copies past
    // the tile's buffer.
    WriteChangedImage(In("damaged.iff"), 80, "\x7f");
    WriteChangedImage(In("user_data.dpx"), 32, {0, 0, 0, '\xd1'});  // little-endian, as written
    WriteChangedImage(In("type3.rla"), 18, {0, 3});
    WriteChangedImage(In("matte0.rla"), 662, {0, 0});
    for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        if (c.memory_kb != 0) {
            continue;  // the sanitizer's shadow memory does not fit an address-space cap
        }
#endif
        std::string setup;
        if (c.memory_kb != 0) {
            setup += "ulimit -v " + std::to_string(c.memory_kb) + " && ";
        }
        if (c.resident_mb != 0) {
            setup += RunawayGuards();
        }
        if (c.tasks != 0) {
            if (!unprivileged) {
                std::printf("not run without root and setpriv: %s\n", c.arguments.c_str());
                continue;
            }
            setup += AsOwnUser() +
                     "env LP_NUM_THREADS=1 prlimit --nproc=" + std::to_string(c.tasks) + " ";
        }
        const ToolRun run = Kavel(c.arguments, setup);
        EXPECT_EQ(run.status, 1) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos)
            << c.arguments << ": " << run.output;
        EXPECT_EQ(run.output.find(": \n"), std::string::npos)
            << c.arguments << ": a reason is missing: " << run.output;
        if (c.resident_mb != 0) {
            EXPECT_LE(run.peak_resident_kb, c.resident_mb * 1024) << c.arguments;
        }
    }
    EXPECT_EQ(LeftOver(), std::vector<std::string>{});
}

// Where an RLA header keeps the channel types and bits of its colour, matte and auxiliary
// channels: big-endian 16-bit fields.
constexpr size_t RlaColourType = 18;
constexpr size_t RlaColourBits = 658;
constexpr size_t RlaMatteBits = 662;
constexpr size_t RlaAuxiliaryType = 664;
constexpr size_t RlaAuxiliaryBits = 666;

// An RLA file of colour, alpha and depth (its matte and auxiliary channels) of one value each,
// stored as `stored`, with the header fields at the given places set to the given values.
void WriteRlaFile(const std::string& path, const std::vector<float>& rgbaz, OIIO::TypeDesc stored,
                  const std::vector<std::pair<size_t, int>>& fields) {
    WriteFlatImage(path, {"R", "G", "B", "A", "Z"}, rgbaz, stored);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [at, value] : fields) {
        const char bytes[] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
        file.seekp(static_cast<std::streamoff>(at));
        file.write(bytes, sizeof bytes);
    }
    ASSERT_TRUE(file.flush()) << path;
}

// Channel types and bits that OpenImageIO's RLA reader mishandles are refused before it reads the
// file: it corrupted the heap on 16-bit words (type 1) of 17 to 31 bits, in any channel group (the
// tool wrote its frame, then aborted), read words of 8 bits and double words (type 2) of 16 as
// values 256 and 65536 times too small, and scaled the bits of floats (type 4) of other than 32
// as integers'.
TEST_F(RenderToolTest, RefusesRlaChannelsItsReaderMishandles) {
    const struct {
        std::string file;
        OIIO::TypeDesc stored;  // written as type 0, 1, 2 or 4 with 8, 16, 32 or 32 bits
        std::vector<std::pair<size_t, int>> fields;
        std::string reason;
    } cases[] = {
        {"colour17.rla",
         OIIO::TypeDesc::UINT8,
         {{RlaColourType, 1}, {RlaColourBits, 17}},
         "its RLA header gives its colour channels type 1 with 17 bits; kavel reads that type's "
         "16-bit words with 9 to 16 bits"},
        {"matte31.rla",
         OIIO::TypeDesc::UINT16,
         {{RlaMatteBits, 31}},
         "its RLA header gives its matte channels type 1 with 31 bits; kavel reads that type's "
         "16-bit words with 9 to 16 bits"},
        {"depth24.rla",
         OIIO::TypeDesc::UINT8,
         {{RlaAuxiliaryType, 1}, {RlaAuxiliaryBits, 24}},
         "its RLA header gives its auxiliary channels type 1 with 24 bits; kavel reads that type's "
         "16-bit words with 9 to 16 bits"},
        {"words8.rla",
         OIIO::TypeDesc::UINT16,
         {{RlaColourBits, 8}},
         "its RLA header gives its colour channels type 1 with 8 bits; kavel reads that type's "
         "16-bit words with 9 to 16 bits"},
        {"double_words16.rla",
         OIIO::TypeDesc::UINT32,
         {{RlaMatteBits, 16}},
         "its RLA header gives its matte channels type 2 with 16 bits; kavel reads that type's "
         "32-bit words with 17 to 32 bits"},
        {"floats20.rla",
         OIIO::TypeDesc::FLOAT,
         {{RlaColourBits, 20}},
         "its RLA header gives its colour channels type 4 with 20 bits; kavel reads that type's "
         "floats with 32 bits"},
    };
    for (const auto& c : cases) {
        WriteRlaFile(In(c.file), {0.2f, 0.4f, 0.6f, 0.8f, 0.5f}, c.stored, c.fields);
        const ToolRun run = Kavel(
            "--size 8x8 -o " + In(c.file + ".png") + " --layer1 " + In(c.file), RunawayGuards());
        EXPECT_EQ(run.status, 1) << c.file << ": " << run.output;
        EXPECT_NE(run.output.find("cannot read the layer image " + In(c.file) + ": " + c.reason),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(In(c.file + ".png"))) << c.file;
    }
}

// Writers keep values of fewer bits than their channel type's size in its bytes or words (12-bit
// words, say): such files read at the scale of their bits, in every channel group.
TEST_F(RenderToolTest, ReadsRlaChannelsOfFewerBitsThanTheirType) {
    const struct {
        std::string file;
        OIIO::TypeDesc stored;  // type 0, 1 or 2
        int bits;
    } cases[] = {
        {"bytes4.rla", OIIO::TypeDesc::UINT8, 4},
        {"words12.rla", OIIO::TypeDesc::UINT16, 12},
        {"double_words24.rla", OIIO::TypeDesc::UINT32, 24},
    };
    // Whole numbers of steps at each of these bits, and at 8 bits.
    const std::vector<float> meant = {0.2f, 0.4f, 0.6f, 0.8f, 0.6f};
    const std::string frame = "--size 16x16 --set ColorizeMode=2 ";
    const ToolRun typed =
        Kavel(frame + "--set Layer3=16x16@32:0.2,0.4,0.6,0.8 -o " + In("typed.png"));
    ASSERT_EQ(typed.status, 0) << typed.output;
    for (const auto& c : cases) {
        const double top = std::ldexp(1.0, c.bits) - 1;
        const double stored_top = std::ldexp(1.0, static_cast<int>(c.stored.size()) * 8) - 1;
        std::vector<float> stored;
        for (const float v : meant) {
            stored.push_back(static_cast<float>(std::round(v * top) / stored_top));
        }
        WriteRlaFile(In(c.file), stored, c.stored,
                     {{RlaColourBits, c.bits}, {RlaMatteBits, c.bits}, {RlaAuxiliaryBits, c.bits}});
        const ToolRun run = Kavel(frame + "--layer3 " + In(c.file) + " -o " + In(c.file + ".png"));
        ASSERT_EQ(run.status, 0) << c.file << ": " << run.output;
        EXPECT_EQ(Contents(In(c.file + ".png")), Contents(In("typed.png"))) << c.file;
    }
}

}  // namespace
