// JPEG 2000 layer files read through OpenJPEG a part at a time. OpenImageIO's reader decodes the
// whole codestream inside its open(): a file of a hundred bytes that claims 16384x16384 pixels
// (packets of no data are a valid flat image) took 4.3 GB and two minutes there, before a pixel
// was asked for. Here an image of several tiles is decoded a tile at a time, and a large image of
// one tile in bands of rows (OpenJPEG decodes the code-blocks an area needs, and keeps the tile's
// data from band to band), so that memory follows the part decoded.
#pragma once

#include <OpenImageIO/imageio.h>

#include <memory>
#include <string>

namespace tool {

class Jpeg2000Parts {
  public:
    // Reads the file's header (a .jp2 file or a raw codestream, by its first bytes). Throws
    // std::runtime_error with the reason, one line, when it cannot be read.
    explicit Jpeg2000Parts(const std::string& path);
    ~Jpeg2000Parts();
    Jpeg2000Parts(const Jpeg2000Parts&) = delete;
    Jpeg2000Parts& operator=(const Jpeg2000Parts&) = delete;

    // The image as OpenImageIO's reader describes it: its size and components, 8 or 16 bits. A
    // palette's colours are components only once the first part is decoded.
    const OIIO::ImageSpec& Spec() const { return spec_; }

    // Decodes the next part; false after the last. Throws std::runtime_error with OpenJPEG's
    // reason when it cannot.
    bool Next();
    // The part decoded, in the image's pixels (0,0 is its top left).
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The part's pixels of image row y, from its left column, every component of each as a
    // float in 0..1: straight, as OpenImageIO's reader gives them with unassociated alpha.
    const float* Row(int y);

  private:
    void Describe();

    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    OIIO::ImageSpec spec_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<float[]> row_;
};

}  // namespace tool
