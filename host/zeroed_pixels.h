// Zeroed memory for a world's pixels. From the heap, where a sequence's frames reuse memory
// without a page fault; or fresh pages of the kernel's, which take memory only as they are
// written whatever the allocator, for a large layer read once from a file. (glibc's calloc leaves
// a large block so too, but not under its heap checker, which fills every byte: a layer of
// 16383x16383 pixels whose file holds one pixel took gigabytes there before a row was stored.)
// Under AddressSanitizer, whose calloc leaves fresh pages untouched as well and which sees a
// write past the last row, both come from its calloc.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

enum class PixelSource { Heap, FreshPages };

class ZeroedPixels {
  public:
    // Throws std::bad_alloc when the memory cannot be had.
    ZeroedPixels(std::size_t bytes, PixelSource source);
    ~ZeroedPixels();
    ZeroedPixels(const ZeroedPixels&) = delete;
    ZeroedPixels& operator=(const ZeroedPixels&) = delete;

    std::uint8_t* Data() const { return data_; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t mapped_bytes_ = 0;  // 0 where the pixels are the heap's
};

}  // namespace host
