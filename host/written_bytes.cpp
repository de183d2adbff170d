#include "host/written_bytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {
namespace {

std::string CannotReadBack(int error) {
    return std::string("cannot read it back: ") + std::strerror(error);
}

std::string LengthMismatch(uint64_t length, uint64_t written) {
    std::string reason = "it is ";
    reason += std::to_string(length);
    reason += " bytes long, not the ";
    reason += std::to_string(written);
    reason += " written";
    return reason;
}

}  // namespace

WrittenBytes::~WrittenBytes() {
    std::free(bytes_);
}

bool WrittenBytes::Put(const void* data, size_t size, uint64_t offset) {
    if (size == 0) {
        return true;
    }
    if (offset > SIZE_MAX - size) {
        return false;
    }
    const size_t end = static_cast<size_t>(offset) + size;
    if (end > capacity_ && !Grow(end)) {
        return false;
    }
    if (offset > size_) {
        std::memset(bytes_ + size_, 0, static_cast<size_t>(offset) - size_);
    }
    std::memcpy(bytes_ + offset, data, size);
    size_ = std::max(size_, end);
    return true;
}

// Doubling, so that a file written piece by piece grows a few times only. Through realloc: the C
// library grows a block where it lies when it can, and moves a large one's pages rather than
// copying them, so that a large file never needs twice its size. The memory of earlier files is
// used again, where new pages would each cost a fault.
bool WrittenBytes::Grow(size_t size) {
    constexpr size_t Least = size_t{1} << 16;
    const size_t capacity =
        std::max({size, capacity_ > SIZE_MAX / 2 ? size : capacity_ * 2, Least});
    void* grown = std::realloc(bytes_, capacity);
    if (grown == nullptr) {
        return false;
    }
    bytes_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
    return true;
}

std::string WrittenBytes::Mismatch(int fd) const {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return CannotReadBack(errno);
    }
    if (static_cast<uint64_t>(status.st_size) != size_) {
        return LengthMismatch(static_cast<uint64_t>(status.st_size), size_);
    }
    // In pieces that stay in the cache while they are compared, and below the size from which
    // the C library maps new pages for each allocation.
    constexpr size_t Piece = size_t{1} << 16;
    std::vector<unsigned char> read(std::min(Piece, size_));
    for (size_t at = 0; at < size_;) {
        const ssize_t got =
            ::pread(fd, read.data(), std::min(read.size(), size_ - at), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return CannotReadBack(errno);
        }
        if (got == 0) {
            return LengthMismatch(at, size_);  // it shrank meanwhile
        }
        const auto count = static_cast<size_t>(got);
        if (std::memcmp(read.data(), bytes_ + at, count) != 0) {
            const size_t first = static_cast<size_t>(
                std::mismatch(read.data(), read.data() + count, bytes_ + at).first - read.data());
            return "it holds other bytes than were written, from byte " +
                   std::to_string(at + first);
        }
        at += count;
    }
    return "";
}

}  // namespace host
