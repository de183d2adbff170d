// Zeroed memory for a world's pixels that takes memory only as it is written: fresh pages of the
// kernel's. glibc's calloc leaves large blocks so too, but not under its heap checker, which
// fills every byte: a layer of 16383x16383 pixels whose file holds one pixel took gigabytes
// there before a row was stored. AddressSanitizer's calloc leaves fresh pages untouched as well,
// and sees a write past the last row: under it, its calloc is kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

class ZeroedPixels {
  public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedPixels(std::size_t bytes);
    ~ZeroedPixels();
    ZeroedPixels(const ZeroedPixels&) = delete;
    ZeroedPixels& operator=(const ZeroedPixels&) = delete;

    std::uint8_t* Data() const { return data_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace host
