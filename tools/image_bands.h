// An opened image's pixels read in bands of whole rows (of whole tile rows in tiled files), as
// floats of every channel: the memory read into is a band's, whatever size the file claims, and
// a damaged file fails at its first band that cannot be read.
#pragma once

#include <OpenImageIO/imageio.h>

#include <memory>

namespace tool {

class ImageBands {
  public:
    // `image` is `input`'s description of subimage 0, one image (not a volume) of at most
    // host::MaxLayerSide on a side.
    ImageBands(OIIO::ImageInput& input, const OIIO::ImageSpec& image);

    // Reads the next band; false after the last. Throws std::runtime_error with the reader's
    // reason, one line, when it cannot be read.
    bool Next();
    // The band read, in the image's pixels (0,0 is its top left): whole rows.
    int Left() const { return 0; }
    int Top() const { return first_; }
    int Width() const { return image_.width; }
    int Height() const { return rows_; }
    // The pixels of row y of the image, within the band: channels floats each.
    const float* Row(int y) const;

  private:
    OIIO::ImageInput& input_;
    const OIIO::ImageSpec& image_;
    int band_rows_;  // of every band but the last
    int first_ = 0;
    int rows_ = 0;
    // Left as the reader writes it: a band of a cut file costs only what was read into it.
    std::unique_ptr<float[]> pixels_;
    size_t allocated_ = 0;
};

}  // namespace tool
