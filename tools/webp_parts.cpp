/*
 * Reads a WebP layer with libwebp rather than OpenImageIO. The constructor reads the RIFF form
 * into file_, demuxes its chunks, and records where the first frame's bytes lie and where the
 * frame sits on the canvas, whose size becomes spec_. Next then decodes that frame once and crops
 * it to the canvas. Row converts one cropped row to floats. Row needs a successful Next first, and
 * takes y from top_ up to top_ + height_.
 */
#include "tools/webp_parts.h"

#include <sys/stat.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tool {
namespace {

// Turns a libwebp status into the one-line reason the constructor and Next throw; a suspended
// decode counts as data cut short.
std::string StatusReason(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "its WebP data is damaged";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "it uses a WebP feature that libwebp does not read";
        case VP8_STATUS_SUSPENDED:
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "its WebP data is cut short";
        default:
            return "libwebp could not decode it (status " + std::to_string(status) + ")";
    }
}

// The file's RIFF form: the header says how long it is, and only that much is read (libwebp
// leaves what follows alone). A file that is no RIFF form, or shorter than its header says, is
// refused before its data is read.
std::vector<uint8_t> RiffForm(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        throw std::runtime_error(std::strerror(errno));
    }
    uint8_t header[12];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WEBP", 4) != 0) {
        throw std::runtime_error("it does not start as a WebP file does (RIFF, a size, WEBP)");
    }
    // The size field is little-endian and leaves out the 8 bytes of "RIFF" and the field itself: a
    // field of 4 gives 12, the header alone.
    const uint64_t length = 8 + (header[4] | uint64_t{header[5]} << 8 | uint64_t{header[6]} << 16 |
                                 uint64_t{header[7]} << 24);
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) != 0) {
        throw std::runtime_error(std::strerror(errno));
    }
    // A size field below 4 would make the form shorter than the header already read.
    if (length < sizeof header) {
        throw std::runtime_error("its RIFF header gives the file " + std::to_string(length) +
                                 " bytes, fewer than the " + std::to_string(sizeof header) +
                                 " of the header itself");
    }
    // Checked against the file's size on disk before any buffer of the claimed length is
    // allocated.
    if (static_cast<uint64_t>(status.st_size) < length) {
        throw std::runtime_error("its WebP data is cut short: its header says " +
                                 std::to_string(length) + " bytes, the file holds " +
                                 std::to_string(status.st_size));
    }
    std::vector<uint8_t> bytes(header, header + sizeof header);
    // The 12 header bytes are kept, and the rest of the form is read after them; bytes past the
    // form are never read.
    bytes.resize(length);
    const size_t rest = bytes.size() - sizeof header;
    if (std::fread(bytes.data() + sizeof header, 1, rest, file.get()) != rest) {
        throw std::runtime_error(std::ferror(file.get()) ? std::strerror(errno)
                                                         : "the file ended while it was read");
    }
    return bytes;
}

}  // namespace

struct WebpParts::Decoded {
    WebPDecoderConfig config{};
    ~Decoded() { WebPFreeDecBuffer(&config.output); }
};

WebpParts::WebpParts(const std::string& path) : file_(RiffForm(path)) {
    const WebPData data{file_.data(), file_.size()};
    // Starts as a parse error, so a demuxer that never sets the state is refused as damaged.
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    const std::unique_ptr<WebPDemuxer, void (*)(WebPDemuxer*)> demux(
        WebPDemuxPartial(&data, &state), WebPDemuxDelete);
    if (state == WEBP_DEMUX_PARSE_ERROR) {
        throw std::runtime_error("its WebP chunks are damaged");
    }
    // WebPDemuxPartial also accepts incomplete data; only a fully parsed file is taken.
    if (!demux || state != WEBP_DEMUX_DONE) {
        throw std::runtime_error("its WebP chunks are cut short");
    }
    WebPIterator frame{};
    // Frames are numbered from 1: this is the first frame, or the still image.
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
        throw std::runtime_error("its WebP data holds no image");
    }
    // The fragment points into file_, so its offset is kept and file_ must not be resized
    // afterwards.
    frame_offset_ = static_cast<size_t>(frame.fragment.bytes - file_.data());
    frame_size_ = frame.fragment.size;
    frame_left_ = frame.x_offset;
    frame_top_ = frame.y_offset;
    WebPDemuxReleaseIterator(&frame);
    // The canvas is at most 2^24 pixels a side: a layer's limit is checked on this description.
    spec_ = OIIO::ImageSpec(static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH)),
                            static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT)), 4,
                            OIIO::TypeDesc::UINT8);
}

WebpParts::~WebpParts() = default;

bool WebpParts::Next() {
    // A file has one part: a second call reports no more parts, with no rows.
    if (decoded_) {
        height_ = 0;
        return false;
    }
    decoded_ = std::make_unique<Decoded>();
    WebPDecoderConfig& config = decoded_->config;
    // Fails when the linked libwebp's decoder interface does not match the headers.
    if (!WebPInitDecoderConfig(&config)) {
        throw std::runtime_error("libwebp is not the version the tool was built with");
    }
    // Straight, not premultiplied, alpha, the same as the description's channels.
    config.output.colorspace = MODE_RGBA;
    if (const VP8StatusCode status = WebPDecode(file_.data() + frame_offset_, frame_size_, &config);
        status != VP8_STATUS_OK) {
        throw std::runtime_error(StatusReason(status));
    }
    // Only what lies on the canvas is kept.
    left_ = std::min(frame_left_, spec_.width);
    top_ = std::min(frame_top_, spec_.height);
    width_ = std::clamp(config.output.width, 0, spec_.width - left_);
    height_ = std::clamp(config.output.height, 0, spec_.height - top_);
    row_.resize(static_cast<size_t>(width_) * 4);
    return true;
}

const float* WebpParts::Row(int y) {
    const WebPRGBABuffer& rgba = decoded_->config.output.u.RGBA;
    // Rows are addressed from the frame's top and the decoder's stride; only the first width_
    // pixels of each row, those on the canvas, are converted.
    const uint8_t* p = rgba.rgba + static_cast<size_t>(y - top_) * static_cast<size_t>(rgba.stride);
    for (size_t i = 0; i < row_.size(); ++i) {
        row_[i] = p[i] / 255.0f;
    }
    return row_.data();
}

}  // namespace tool
