#include "tools/jpeg2000_parts.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tools/image_output.h"

namespace tool {
namespace {

// Bands of an image of one tile, in samples (32-bit integers in OpenJPEG). Each band costs
// OpenJPEG much of a whole tile's work again: a 16384x16384 RGBA tile took 120 s decoded whole
// (4.3 GB), 174 s in 4 bands (3.9 GB) and 202 s in 16 (1.2 GB). Images up to 4096x4096 RGBA are
// decoded in one band, as fast as whole.
constexpr size_t BandSamples = size_t{64} << 20;

// A .jp2 file starts with its signature box, a raw codestream with the SOC and SIZ markers.
bool IsRawCodestream(const std::string& path) {
    std::array<unsigned char, 4> start{};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    return file && std::fread(start.data(), 1, start.size(), file.get()) == start.size() &&
           start == std::array<unsigned char, 4>{0xff, 0x4f, 0xff, 0x51};
}

}  // namespace

struct Jpeg2000Parts::Decoder {
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    std::string errors;  // OpenJPEG's, one a line
    // The whole image on the reference grid, and its tiles.
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint32_t tiles_across = 1, tiles_down = 1;
    uint32_t next_tile = 0;
    int band_rows = 0;  // of an image of one tile

    ~Decoder() {
        if (image != nullptr) {
            opj_image_destroy(image);
        }
        if (codec != nullptr) {
            opj_destroy_codec(codec);
        }
        if (stream != nullptr) {
            opj_stream_destroy(stream);
        }
    }

    [[noreturn]] void Fail(const std::string& otherwise) const {
        throw std::runtime_error(OneLineReason(errors, otherwise));
    }
};

Jpeg2000Parts::Jpeg2000Parts(const std::string& path) : decoder_(std::make_unique<Decoder>()) {
    Decoder& d = *decoder_;
    d.stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    d.codec = opj_create_decompress(IsRawCodestream(path) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (d.stream == nullptr || d.codec == nullptr) {
        d.Fail("OpenJPEG could not open it");
    }
    opj_set_error_handler(
        d.codec,
        [](const char* message, void* errors) { *static_cast<std::string*>(errors) += message; },
        &d.errors);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(d.codec, &parameters) ||
        !opj_codec_set_threads(
            d.codec, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) ||
        !opj_read_header(d.stream, d.codec, &d.image)) {
        d.Fail("the jpeg2000 reader could not read its header");
    }
    d.x0 = d.image->x0;
    d.y0 = d.image->y0;
    d.x1 = d.image->x1;
    d.y1 = d.image->y1;
    if (opj_codestream_info_v2_t* info = opj_get_cstr_info(d.codec)) {
        d.tiles_across = info->tw;
        d.tiles_down = info->th;
        opj_destroy_cstr_info(&info);
    }
    Describe();
    const size_t row = static_cast<size_t>(spec_.width) * std::max<size_t>(1, d.image->numcomps);
    d.band_rows = static_cast<int>(
        std::clamp<size_t>(BandSamples / row, 1, static_cast<size_t>(std::max(1, spec_.height))));
}

Jpeg2000Parts::~Jpeg2000Parts() = default;

void Jpeg2000Parts::Describe() {
    const opj_image_t& image = *decoder_->image;
    uint32_t bits = 0;
    for (uint32_t c = 0; c < image.numcomps; ++c) {
        bits = std::max(bits, image.comps[c].prec);
    }
    // Sizes beyond an int were refused from the header already (SizeClaimFault).
    spec_ = OIIO::ImageSpec(static_cast<int>(decoder_->x1 - decoder_->x0),
                            static_cast<int>(decoder_->y1 - decoder_->y0),
                            static_cast<int>(image.numcomps),
                            bits <= 8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16);
}

bool Jpeg2000Parts::Next() {
    Decoder& d = *decoder_;
    if (d.tiles_across * d.tiles_down == 1) {
        // One tile: bands of rows, decoded from the tile's data that OpenJPEG keeps.
        const uint32_t top = d.y0 + static_cast<uint32_t>(top_ + height_);
        if (top >= d.y1) {
            return false;
        }
        const uint32_t bottom = std::min(d.y1, top + static_cast<uint32_t>(d.band_rows));
        if (!opj_set_decode_area(d.codec, d.image, static_cast<OPJ_INT32>(d.x0),
                                 static_cast<OPJ_INT32>(top), static_cast<OPJ_INT32>(d.x1),
                                 static_cast<OPJ_INT32>(bottom)) ||
            !opj_decode(d.codec, d.stream, d.image)) {
            d.Fail("the jpeg2000 reader could not decode its pixels");
        }
    } else {
        if (d.next_tile >= d.tiles_across * d.tiles_down) {
            return false;
        }
        if (!opj_get_decoded_tile(d.codec, d.stream, d.image, d.next_tile++)) {
            d.Fail("the jpeg2000 reader could not decode its tile " +
                   std::to_string(d.next_tile - 1));
        }
    }
    // A palette, applied as the pixels are decoded, gives the image its colour components.
    if (static_cast<int>(d.image->numcomps) != spec_.nchannels) {
        Describe();
    }
    left_ = static_cast<int>(d.image->x0 - d.x0);
    top_ = static_cast<int>(d.image->y0 - d.y0);
    width_ = static_cast<int>(d.image->x1 - d.image->x0);
    height_ = static_cast<int>(d.image->y1 - d.image->y0);
    row_ = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(width_) *
                                                   static_cast<size_t>(spec_.nchannels));
    return true;
}

const float* Jpeg2000Parts::Row(int y) {
    const opj_image_t& image = *decoder_->image;
    const int channels = spec_.nchannels;
    // On the reference grid.
    const uint32_t grid_y = decoder_->y0 + static_cast<uint32_t>(y);
    for (int c = 0; c < channels; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0) {
            for (int x = 0; x < width_; ++x) {
                row_[static_cast<size_t>(x * channels + c)] = 0;
            }
            continue;
        }
        // A subsampled component's sample covers dx by dy pixels of the grid.
        const auto sample = [](uint32_t at, uint32_t step, uint32_t first, uint32_t count) {
            const uint32_t index = at / step;
            return std::min(index > first ? index - first : 0, count - 1);
        };
        const OPJ_INT32* samples =
            comp.data + static_cast<size_t>(sample(grid_y, comp.dy, comp.y0, comp.h)) * comp.w;
        const int64_t offset = comp.sgnd ? int64_t{1} << (comp.prec - 1) : 0;
        const int64_t top = comp.prec >= 1 && comp.prec <= 31 ? (int64_t{1} << comp.prec) - 1 : 1;
        for (int x = 0; x < width_; ++x) {
            const uint32_t grid_x = decoder_->image->x0 + static_cast<uint32_t>(x);
            const int64_t value = samples[sample(grid_x, comp.dx, comp.x0, comp.w)] + offset;
            row_[static_cast<size_t>(x * channels + c)] =
                static_cast<float>(std::clamp<int64_t>(value, 0, top)) / static_cast<float>(top);
        }
    }
    // OpenImageIO's reader turns YCbCr into RGB.
    if (image.color_space == OPJ_CLRSPC_SYCC && channels >= 3) {
        for (int x = 0; x < width_; ++x) {
            float* p = &row_[static_cast<size_t>(x * channels)];
            const float luma = p[0];
            const float u = p[1] - 0.5f;
            const float v = p[2] - 0.5f;
            p[0] = std::clamp(luma + 1.402f * v, 0.0f, 1.0f);
            p[1] = std::clamp(luma - 0.344f * u - 0.714f * v, 0.0f, 1.0f);
            p[2] = std::clamp(luma + 1.772f * u, 0.0f, 1.0f);
        }
    }
    return row_.get();
}

}  // namespace tool
