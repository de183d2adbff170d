// WebP layer files read through libwebp. OpenImageIO's reader zero-fills a buffer of the size
// the file's header claims before it decodes: a damaged file of a few dozen bytes that claims
// 16383x16383 pixels took more than a gigabyte there before it was refused. libwebp's own
// buffers are allocated, not filled, so a file's memory grows only as its data is decoded. An
// animation's first frame is read as libwebp's own animation decoder shows it: a key frame, on a
// transparent canvas whose pixels around the frame are not stored at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/image_parts.h"

namespace tool {

class WebpParts : public ImageParts {
  public:
    // Reads the file and its chunks. Throws std::runtime_error with the reason, one line, when
    // they cannot be read.
    explicit WebpParts(const std::string& path);
    ~WebpParts();
    WebpParts(const WebpParts&) = delete;
    WebpParts& operator=(const WebpParts&) = delete;

    // Its description: the canvas's size, red, green, blue and alpha of 8 bits. Its part: the
    // first frame, decoded whole, where it lies on the canvas.
    bool Next() override;
    const float* Row(int y) override;

  private:
    struct Decoded;
    std::vector<uint8_t> file_;
    // The first frame's bytes within file_, and where it lies on the canvas.
    size_t frame_offset_ = 0;
    size_t frame_size_ = 0;
    int frame_left_ = 0;
    int frame_top_ = 0;
    std::unique_ptr<Decoded> decoded_;
    std::vector<float> row_;
};

}  // namespace tool
