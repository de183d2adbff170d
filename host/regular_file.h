// Files the host stand-in reads: only regular files, opened once and read where asked. A
// device or a pipe may never end, and opening a FIFO for reading would wait for a writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class RegularFile {
  public:
    // `name` is how messages call the file, e.g. "module file 'Kavel.so'". Throws
    // std::runtime_error("cannot open NAME: reason") or ("NAME is not a regular file").
    RegularFile(const std::string& path, const std::string& name);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // The size when it was opened.
    uint64_t Size() const { return size_; }
    // `length` bytes from `offset`, which the caller has checked against Size(). Throws
    // std::runtime_error("cannot read NAME: reason") when the file ends early or reading fails.
    std::vector<uint8_t> Read(uint64_t offset, uint64_t length) const;

  private:
    std::string name_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace host
