#include "host/zeroed_pixels.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace host {

#if defined(__SANITIZE_ADDRESS__)

ZeroedPixels::ZeroedPixels(std::size_t bytes)
    : data_(static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1))), bytes_(bytes) {
    if (data_ == nullptr) {
        throw std::bad_alloc();
    }
}

ZeroedPixels::~ZeroedPixels() {
    std::free(data_);
}

#else

ZeroedPixels::ZeroedPixels(std::size_t bytes) : bytes_(bytes == 0 ? 1 : bytes) {
    void* pages =
        ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::uint8_t*>(pages);
}

ZeroedPixels::~ZeroedPixels() {
    ::munmap(data_, bytes_);
}

#endif

}  // namespace host
