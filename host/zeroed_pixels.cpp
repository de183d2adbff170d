/*
 * Gives out zeroed pixel memory either as anonymous private pages or from calloc. The destructor
 * reads mapped_bytes_ to return the block the same way it was taken.
 */
#include "host/zeroed_pixels.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace host {

ZeroedPixels::ZeroedPixels(std::size_t bytes, [[maybe_unused]] PixelSource source) {
    // A request of 0 is raised to 1 byte. mmap refuses a zero length, and a 0 in mapped_bytes_
    // would send a mapping to free.
    bytes = bytes == 0 ? 1 : bytes;
#if !defined(__SANITIZE_ADDRESS__)
    if (source == PixelSource::FreshPages) {
        void* pages =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<std::uint8_t*>(pages);
        mapped_bytes_ = bytes;
        return;
    }
#endif
    data_ = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
}

ZeroedPixels::~ZeroedPixels() {
    if (mapped_bytes_ != 0) {
        ::munmap(data_, mapped_bytes_);
    } else {
        std::free(data_);
    }
}

}  // namespace host
