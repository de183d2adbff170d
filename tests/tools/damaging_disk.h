// A disk that damages what it is given while it reports success: the test executable's own
// pwrite, which the code under test calls instead of the C library's, flips one byte at a chosen
// offset of every write that covers it, or loses the end of its file from that offset.
#pragma once

#include <cstdint>

namespace tool_test {

enum class Damage {
    FlippedByte,  // every pwrite that covers the offset writes that byte inverted
    LostEnd,      // every pwrite that covers the offset writes only the bytes before it
};

// While it lives, every pwrite suffers `damage` at byte `offset` of its file, and reports all of
// its bytes written.
class DamagingDisk {
  public:
    DamagingDisk(Damage damage, uint64_t offset);
    ~DamagingDisk();
    DamagingDisk(const DamagingDisk&) = delete;
    DamagingDisk& operator=(const DamagingDisk&) = delete;
};

}  // namespace tool_test
