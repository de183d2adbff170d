#include "tools/image_output.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <memory>
#include <stdexcept>
#include <string_view>

#include "host/output_file.h"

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

OIIO::TypeDesc PixelType(ChannelDepth depth) {
    switch (depth) {
        case ChannelDepth::Bits8:
            return OIIO::TypeDesc::UINT8;
        case ChannelDepth::Bits16:
            return OIIO::TypeDesc::UINT16;
        default:
            return OIIO::TypeDesc::FLOAT;
    }
}

// The deepest channel type the format holds for the depth: PNG has no float, and EXR has no
// 16-bit integers, so their float comes nearest (its half is coarser than 16 bits).
OIIO::TypeDesc FileType(std::string_view format, ChannelDepth depth) {
    if (format == "png" && depth == ChannelDepth::Float) {
        return OIIO::TypeDesc::UINT16;
    }
    if (format == "openexr") {
        return depth == ChannelDepth::Bits8 ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::FLOAT;
    }
    return PixelType(depth);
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

}  // namespace

std::string WriteRgbaImage(const std::string& path, int width, int height, ChannelDepth depth,
                           const void* pixels) {
    auto output = OIIO::ImageOutput::create(path);
    if (!output) {
        throw std::runtime_error("cannot write " + path + ": " + OIIO::geterror());
    }
    if (!output->supports("ioproxy")) {
        throw std::runtime_error("cannot write " + path + ": kavel writes only file types whose " +
                                 "writes it can check (such as .png, .tif, .exr, .jpg); " +
                                 output->format_name() + " is not one");
    }
    host::OutputFile file(path);
    CheckedWrites writes(file);
    // A writer closes its file when it ends, writing on: it ends before the file it writes to.
    struct EndsFirst {
        std::unique_ptr<OIIO::ImageOutput>& output;
        ~EndsFirst() { output.reset(); }
    } ends_first{output};
    const auto fail = [&] {
        std::string reason = file.Failure();
        if (reason.empty()) {
            reason = output->geterror();
        }
        throw std::runtime_error("cannot write " + path + ": " +
                                 (reason.empty() ? "the image writer failed" : reason));
    };
    OIIO::ImageSpec image(width, height, 4, FileType(output->format_name(), depth));
    image.attribute("oiio:UnassociatedAlpha", 1);
    if (!output->set_ioproxy(&writes) || !output->open(path, image)) {
        fail();
    }
    const OIIO::TypeDesc written = output->spec().format;
    if (!output->write_image(PixelType(depth), pixels) || !output->close()) {
        fail();
    }
    file.Commit();
    if (Holds(written, depth)) {
        return "";
    }
    return std::string("a ") + output->format_name() + " file holds no " +
           DepthName(PixelType(depth)) + " channels: " + path + " is written with " +
           DepthName(written) + " channels";
}

}  // namespace tool
