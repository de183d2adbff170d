// JPEG 2000 layer files read through OpenJPEG a part at a time. OpenImageIO's reader decodes the
// whole codestream inside its open(): a file of a hundred bytes that claims 16384x16384 pixels
// (packets of no data are a valid flat image) took 4.3 GB and two minutes there, before a pixel
// was asked for. Here an image of several tiles is decoded a tile at a time, and a large image of
// one tile in bands of rows (OpenJPEG decodes the code-blocks an area needs, and keeps the tile's
// data from band to band), so that memory follows the part decoded.
#pragma once

#include <memory>
#include <string>

#include "tools/image_parts.h"

namespace tool {

class Jpeg2000Parts : public ImageParts {
  public:
    // Reads the file's header (a .jp2 file or a raw codestream, by its first bytes). Throws
    // std::runtime_error with the reason, one line, when it cannot be read.
    explicit Jpeg2000Parts(const std::string& path);
    ~Jpeg2000Parts();
    Jpeg2000Parts(const Jpeg2000Parts&) = delete;
    Jpeg2000Parts& operator=(const Jpeg2000Parts&) = delete;

    // Its description: 8 or 16 bits; a palette's colours are components only once the first part
    // is decoded. Its parts: tiles, or bands of rows of an image of one tile.
    bool Next() override;
    const float* Row(int y) override;

  private:
    void Describe();

    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<float[]> row_;
};

}  // namespace tool
