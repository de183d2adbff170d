// A layer image read through a library of its type's own, a part at a time (a tile, a band of
// rows, a row, a frame), so that its memory follows the part decoded, whatever size its header
// claims. The parts need not cover the image: what none covers stays transparent.
#pragma once

#include <OpenImageIO/imageio.h>

namespace tool {

class ImageParts {
  public:
    virtual ~ImageParts() = default;

    // The image as OpenImageIO's reader of its type describes it.
    const OIIO::ImageSpec& Spec() const { return spec_; }

    // Decodes the next part; false after the last. Throws std::runtime_error with the library's
    // reason, one line, when it cannot.
    virtual bool Next() = 0;
    // The part decoded, in the image's pixels (0,0 is its top left).
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The part's pixels of image row y, from its left column: every channel of each as a float
    // in 0..1, straight, as OpenImageIO's readers give them with unassociated alpha.
    virtual const float* Row(int y) = 0;

  protected:
    OIIO::ImageSpec spec_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace tool
