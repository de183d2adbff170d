#include "tools/image_output.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/output_file.h"
#include "tools/image_alpha.h"
#include "tools/image_types.h"
#include "tools/stored_pixels.h"

namespace tool {
namespace {

// OpenImageIO writes through this into the output file, which keeps the first failed write:
// some of its writers do not check every write themselves.
class CheckedWrites final : public OIIO::Filesystem::IOProxy {
  public:
    explicit CheckedWrites(host::OutputFile& file) : IOProxy(file.Target(), Write), file_(file) {}
    const char* proxytype() const override { return "checked output file"; }
    size_t write(const void* data, size_t size) override {
        if (m_pos < 0 || !file_.WriteAt(data, size, static_cast<uint64_t>(m_pos))) {
            return 0;
        }
        m_pos += static_cast<int64_t>(size);
        return size;
    }
    size_t pwrite(const void* data, size_t size, int64_t offset) override {
        return offset >= 0 && file_.WriteAt(data, size, static_cast<uint64_t>(offset)) ? size : 0;
    }
    size_t size() const override { return static_cast<size_t>(file_.Size()); }

  private:
    host::OutputFile& file_;
};

[[noreturn]] void RefuseUncheckedType(const std::string& path, const std::string& format) {
    throw std::runtime_error("cannot write " + path + ": kavel writes only file types whose " +
                             "writes it can check (such as .png, .tif, .exr, .jpg); " + format +
                             " is not one");
}

// The depth of a file whose channels are all of one of the pixels' types; none for others.
std::optional<ChannelDepth> DepthOf(const OIIO::ImageSpec& image) {
    if (!image.channelformats.empty()) {
        return std::nullopt;
    }
    for (const ChannelDepth depth :
         {ChannelDepth::Bits8, ChannelDepth::Bits16, ChannelDepth::Float}) {
        if (image.format == ChannelType(depth)) {
            return depth;
        }
    }
    return std::nullopt;
}

// Types whose writers store what they are given exactly. The others compress with losses: JPEG,
// WebP as OpenImageIO writes it, and GIF's palette, which also drops the alpha.
bool StoresPixelsExactly(const std::string& format) {
    return format != "jpeg" && format != "webp" && format != "gif";
}

// The name the written bytes are read back under, which the reader's messages use: they are
// not yet the target's.
constexpr const char* WrittenName = "the written file";

// The file must hold every byte its writer gave it, headers and ends included: a byte damaged on
// its way to the disk decodes without a word in the types that keep no checksum, and may change
// what the pixels mean (an orientation, a channel's name or role) rather than their values. Only
// then does the type's reader parse those bytes, from memory, and they must read back whole, at
// the image's size, with its colour and maybe its alpha: some writers report success over a file
// they could not make (OpenImageIO's JPEG 2000 writer leaves a bare header for images under 32
// pixels on a side). A type that stores pixels exactly must read back the very values `stored`
// holds, or its writer stored others. With `find_transparency`, answers whether a pixel read back
// is not opaque: false where the file holds no alpha, or one its writer did not keep
// (OpenImageIO's GIF writer writes 255 throughout); without, false.
bool ReadBack(host::OutputFile& file, const std::string& format, int width, int height,
              const StoredPixels& stored, bool find_transparency) {
    file.Verify();
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("cannot write " + file.Target() + ": the " + format +
                                 " file written does not read back (" + reason + ")");
    };
    const std::span<const unsigned char> written = file.Written();
    // As for layers: a reader must not meet a header it trusts too far, whoever wrote it.
    if (const std::string fault = HeaderFault(format, written); !fault.empty()) {
        fail(fault);
    }
    OIIO::Filesystem::IOMemReader bytes(written.data(), written.size());
    auto input = OIIO::ImageInput::create(format);
    if (!input) {
        fail(OneLineReason(OIIO::geterror(), "OpenImageIO has no " + format + " reader"));
    }
    // Without the proxy the reader would open the target by name: the old file.
    if (!input->supports("ioproxy") || !input->set_ioproxy(&bytes)) {
        RefuseUncheckedType(file.Target(), format);
    }
    // A reader may report success with errors pending (TIFF's on a cut file).
    const auto check = [&](bool done, const char* what) {
        if (!done || input->has_error()) {
            fail(OneLineReason(input->geterror(), std::string("its reader could not ") + what));
        }
    };
    // Straight colour as it was written: left to itself a reader may premultiply every pixel.
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    OIIO::ImageSpec image;
    check(input->open(WrittenName, image, config), "open it");
    const int channels = image.nchannels;
    if (image.width != width || image.height != height || (channels != 4 && channels != 3)) {
        fail("it holds " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " pixels of " + std::to_string(channels) + " channels, not " + std::to_string(width) +
             "x" + std::to_string(height) + " of 4 or 3");
    }
    // Written in one channel type, which a type that stores pixels exactly keeps.
    const bool exact = StoresPixelsExactly(format);
    if (!image.channelformats.empty()) {
        fail(std::string("its channels read back in several types, not all as the ") +
             stored.Type().c_str() + " written");
    }
    if (exact && image.format != stored.Type()) {
        fail(std::string("its channels read back as ") + image.format.c_str() + ", not as the " +
             stored.Type().c_str() + " written");
    }
    // Read in the file's own channel type, asked for as OpenImageIO's "unknown": named, even that
    // type takes its slower path through a buffer of its own (twice the time for an 8-bit TIFF).
    const OIIO::TypeDesc type = image.format;
    // The transparency scan judges 8-bit, 16-bit and float channels; others go to float for it.
    const std::optional<ChannelDepth> own = DepthOf(image);
    std::vector<float> scanned;
    // In bands of rows (of tiles, for a tiled file), so that a large frame is not held twice.
    const int band = image.tile_width != 0 ? std::max(image.tile_height, 1) : 64;
    std::vector<std::byte> rows(static_cast<size_t>(width) * static_cast<size_t>(band) *
                                static_cast<size_t>(channels) * type.size());
    bool transparent = false;
    for (int y = 0; y < height; y += band) {
        const int end = std::min(height, y + band);
        if (image.tile_width != 0) {
            check(input->read_tiles(0, 0, image.x, image.x + width, image.y + y, image.y + end,
                                    image.z, image.z + 1, 0, channels, OIIO::TypeDesc::UNKNOWN,
                                    rows.data()),
                  "read its pixels");
        } else {
            check(input->read_scanlines(0, 0, image.y + y, image.y + end, image.z, 0, channels,
                                        OIIO::TypeDesc::UNKNOWN, rows.data()),
                  "read its pixels");
        }
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(end - y);
        if (exact) {
            if (!stored.Holds(rows.data(), static_cast<size_t>(width) * static_cast<size_t>(y),
                              count, channels)) {
                fail("it holds other pixels than were written, from row " + std::to_string(y));
            }
            // What was written, transparency and all.
            transparent = find_transparency && channels == 4;
        } else if (find_transparency && channels == 4 && !transparent) {
            if (own) {
                transparent = HasTransparency(rows.data(), count, *own, type);
            } else {
                scanned.resize(count * 4);
                OIIO::convert_pixel_values(type, rows.data(), OIIO::TypeDesc::FLOAT, scanned.data(),
                                           static_cast<int>(count * 4));
                transparent = HasTransparency(scanned.data(), count, ChannelDepth::Float,
                                              OIIO::TypeDesc::FLOAT);
            }
        }
    }
    return transparent;
}

bool Holds(OIIO::TypeDesc written, ChannelDepth depth) {
    const auto type = static_cast<OIIO::TypeDesc::BASETYPE>(written.basetype);
    switch (depth) {
        case ChannelDepth::Bits8:
            return true;
        case ChannelDepth::Bits16:
            return type == OIIO::TypeDesc::UINT16 || type == OIIO::TypeDesc::UINT32 ||
                   type == OIIO::TypeDesc::FLOAT || type == OIIO::TypeDesc::DOUBLE;
        default:
            return type == OIIO::TypeDesc::FLOAT || type == OIIO::TypeDesc::DOUBLE;
    }
}

std::string DepthName(OIIO::TypeDesc type) {
    switch (type.basetype) {
        case OIIO::TypeDesc::UINT8:
            return "8-bit";
        case OIIO::TypeDesc::UINT16:
            return "16-bit";
        case OIIO::TypeDesc::HALF:
            return "16-bit float (half)";
        case OIIO::TypeDesc::FLOAT:
            return "32-bit float";
        default:
            return type.c_str();
    }
}

// "an openexr", "a png": the names of the types written start with a vowel sound exactly
// where they start with a vowel.
std::string WithArticle(const std::string& format) {
    return (format.find_first_of("aeiou") == 0 ? "an " : "a ") + format;
}

}  // namespace

OIIO::TypeDesc ChannelType(ChannelDepth depth) {
    switch (depth) {
        case ChannelDepth::Bits8:
            return OIIO::TypeDesc::UINT8;
        case ChannelDepth::Bits16:
            return OIIO::TypeDesc::UINT16;
        default:
            return OIIO::TypeDesc::FLOAT;
    }
}

OIIO::TypeDesc FileChannelType(std::string_view format, ChannelDepth depth) {
    if (format == "png" && depth == ChannelDepth::Float) {
        return OIIO::TypeDesc::UINT16;
    }
    if (format == "openexr") {
        return depth == ChannelDepth::Bits8 ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT;
    }
    return ChannelType(depth);
}

std::string OneLineReason(const std::string& message, const std::string& otherwise) {
    // A reader may repeat one error for every strip of a damaged file: the first few say why.
    constexpr int Shown = 3;
    std::string line;
    int parts = 0;
    for (size_t start = 0; start < message.size();) {
        const size_t end = std::min(message.find('\n', start), message.size());
        const size_t first = message.find_first_not_of(" \t\r", start);
        if (first < end) {
            const size_t last = message.find_last_not_of(" \t\r", end - 1);
            if (++parts <= Shown) {
                line += (line.empty() ? "" : "; ") + message.substr(first, last + 1 - first);
            }
        }
        start = end + 1;
    }
    if (parts > Shown) {
        line += "; and " + std::to_string(parts - Shown) + " more";
    }
    return line.empty() ? otherwise : line;
}

ImageLosses WriteRgbaImage(const std::string& path, int width, int height, ChannelDepth depth,
                           const void* pixels) {
    auto output = OIIO::ImageOutput::create(path);
    if (!output) {
        throw std::runtime_error(
            "cannot write " + path + ": " +
            OneLineReason(OIIO::geterror(), "OpenImageIO has no writer for its extension"));
    }
    const std::string format = output->format_name();
    if (format == NullType) {
        throw std::runtime_error("cannot write " + path +
                                 ": the null type writes no file, only discards the image");
    }
    if (!ReadsDamagedFilesSafely(format)) {
        throw std::runtime_error("cannot write " + path +
                                 ": a written file is read back with its type's reader, and " +
                                 UntestedReaderReason(format));
    }
    if (!output->supports("ioproxy")) {
        RefuseUncheckedType(path, format);
    }
    host::OutputFile file(path);
    CheckedWrites writes(file);
    // A writer closes its file when it ends, writing on: it ends before the file it writes to.
    struct EndsFirst {
        std::unique_ptr<OIIO::ImageOutput>& output;
        ~EndsFirst() { output.reset(); }
    } ends_first{output};
    const auto fail = [&](const std::string& what) {
        std::string reason = file.Failure();
        if (reason.empty()) {
            reason =
                OneLineReason(output->geterror(), "the " + format + " writer could not " + what);
        }
        throw std::runtime_error("cannot write " + path + ": " + reason);
    };
    OIIO::ImageSpec image(width, height, 4, FileChannelType(format, depth));
    image.attribute("oiio:UnassociatedAlpha", 1);
    if (!output->set_ioproxy(&writes) || !output->open(path, image)) {
        fail("start the file");
    }
    const OIIO::TypeDesc written = output->spec().format;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The pixels go to the writer in its own type, so that they are converted only once.
    const StoredPixels stored = [&] {
        try {
            return StoredPixels(pixels, count * 4, ChannelType(depth), written);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("cannot write " + path + ": " + e.what());
        }
    }();
    // Some writers report success over writes that failed: the first failure is the reason.
    if (!output->write_image(written, stored.Data())) {
        fail("write the image");
    }
    if (!output->close() || !file.Failure().empty()) {
        fail("finish the file");
    }
    // Alpha that rounds to opaque at the written depth is opaque in any file of that depth. Other
    // transparency is lost where the type holds no alpha, such as JPEG, or where the writer drops
    // it: the loss shows in what reads back.
    const bool transparent = HasTransparency(pixels, count, depth, written);
    const bool kept = ReadBack(file, format, width, height, stored, transparent);
    file.Commit();
    ImageLosses losses;
    if (!Holds(written, depth)) {
        losses.depth = WithArticle(format) + " file holds no " + DepthName(ChannelType(depth)) +
                       " channels: " + path + " is written with " + DepthName(written) +
                       " channels";
    }
    if (transparent && !kept) {
        losses.alpha = WithArticle(format) + " file holds no alpha: " + path +
                       " is written without its transparency";
    }
    return losses;
}

}  // namespace tool
