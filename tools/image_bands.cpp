#include "tools/image_bands.h"

#include <algorithm>
#include <stdexcept>

#include "tools/image_output.h"

namespace tool {
namespace {

// Large enough that OpenEXR decodes many line blocks of a band at once on its threads, and that
// no reader pays a call's cost per row; small beside a layer.
constexpr size_t BandBytes = size_t{32} << 20;

int BandRows(const OIIO::ImageSpec& image) {
    const size_t row =
        static_cast<size_t>(image.width) * static_cast<size_t>(image.nchannels) * sizeof(float);
    int rows =
        static_cast<int>(std::clamp<size_t>(BandBytes / row, 1, static_cast<size_t>(image.height)));
    // Tiled files are read a tile row at a time.
    if (image.tile_height > 0) {
        rows = (rows + image.tile_height - 1) / image.tile_height * image.tile_height;
    }
    return rows;
}

}  // namespace

ImageBands::ImageBands(OIIO::ImageInput& input, const OIIO::ImageSpec& image)
    : input_(input), image_(image), band_rows_(BandRows(image)) {}

bool ImageBands::Next() {
    first_ += rows_;
    if (first_ >= image_.height) {
        return false;
    }
    rows_ = std::min(band_rows_, image_.height - first_);
    const size_t values = static_cast<size_t>(image_.width) * static_cast<size_t>(rows_) *
                          static_cast<size_t>(image_.nchannels);
    if (values > allocated_) {
        pixels_ = std::make_unique_for_overwrite<float[]>(values);
        allocated_ = values;
    }
    const int top = image_.y + first_;
    const bool done =
        image_.tile_width > 0
            ? input_.read_tiles(0, 0, image_.x, image_.x + image_.width, top, top + rows_, image_.z,
                                image_.z + 1, 0, image_.nchannels, OIIO::TypeDesc::FLOAT,
                                pixels_.get())
            : input_.read_scanlines(0, 0, top, top + rows_, image_.z, 0, image_.nchannels,
                                    OIIO::TypeDesc::FLOAT, pixels_.get());
    // A reader may report success with errors pending (TIFF's on a cut file).
    if (!done || input_.has_error()) {
        throw std::runtime_error(OneLineReason(
            input_.geterror(),
            "the " + std::string(input_.format_name()) + " reader could not read its pixels"));
    }
    return true;
}

const float* ImageBands::Row(int y) const {
    return pixels_.get() + static_cast<size_t>(y - first_) * static_cast<size_t>(image_.width) *
                               static_cast<size_t>(image_.nchannels);
}

}  // namespace tool
