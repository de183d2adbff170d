// A disk that damages what it is given while it reports success: the test executable's own
// pwrite, which the code under test calls instead of the C library's, flips one byte at a chosen
// offset of every write that covers it.
#pragma once

#include <cstdint>

namespace tool_test {

// While it lives, every pwrite that covers byte `offset` of its file writes that byte inverted.
class DamagedByte {
  public:
    explicit DamagedByte(uint64_t offset);
    ~DamagedByte();
    DamagedByte(const DamagedByte&) = delete;
    DamagedByte& operator=(const DamagedByte&) = delete;
};

}  // namespace tool_test
