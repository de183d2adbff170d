// A copy of the bytes a writer gave a file, each at its offset, as the file should hold them:
// later writes overwrite earlier ones, as writers that seek back to patch a header do, and bytes
// never written read 0, as a file's holes do. A disk may report a write whole that it cut short
// or damaged; the copy tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host {

class WrittenBytes {
  public:
    WrittenBytes() = default;
    ~WrittenBytes();
    WrittenBytes(const WrittenBytes&) = delete;
    WrittenBytes& operator=(const WrittenBytes&) = delete;

    // Copies `size` bytes to `offset`; false where the memory for them cannot be had.
    bool Put(const void* data, size_t size, uint64_t offset);
    // The end of the furthest write.
    uint64_t Size() const { return size_; }
    std::span<const unsigned char> Bytes() const { return {bytes_, size_}; }

    // How the file open as `fd` differs from these bytes, as a reason for the user: "it is N
    // bytes long, not the M written", "it holds other bytes than were written, from byte N",
    // or why it cannot be read; empty where it holds them all.
    std::string Mismatch(int fd) const;

  private:
    bool Grow(size_t size);

    unsigned char* bytes_ = nullptr;  // from malloc
    size_t capacity_ = 0;
    size_t size_ = 0;
};

}  // namespace host
