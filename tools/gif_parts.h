// GIF layer files read through giflib a row at a time. OpenImageIO's reader fills a canvas of the
// file's logical screen before it decodes a row: a file of a few dozen bytes whose screen is
// 16383 pixels square took a gigabyte there, whatever its first image holds. Here the first
// image's rows are decoded one at a time as its data gives them, and the screen around the image
// stays transparent, as OpenImageIO leaves it, without a row of it being stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/image_parts.h"

struct GifFileType;

namespace tool {

class GifParts : public ImageParts {
  public:
    // Reads the file's screen descriptor. Throws std::runtime_error with the reason, one line,
    // when it cannot be read.
    explicit GifParts(const std::string& path);
    ~GifParts();
    GifParts(const GifParts&) = delete;
    GifParts& operator=(const GifParts&) = delete;

    // Its description: the screen's size, red, green, blue and alpha of 8 bits. Its parts: the
    // rows of the first image, each the part of it that lies on the screen; the first call finds
    // the image.
    bool Next() override;
    const float* Row(int y) override;

  private:
    void FindFirstImage();

    struct FileCloser {
        void operator()(GifFileType* file) const;
    };
    std::unique_ptr<GifFileType, FileCloser> file_;
    bool found_ = false;
    int transparent_ = -1;  // the colour index that leaves its pixel transparent, if any
    int rows_decoded_ = 0;
    std::vector<unsigned char> indexes_;  // of one row of the image
    std::vector<float> row_;
};

}  // namespace tool
