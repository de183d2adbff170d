#include "tests/tools/damaging_disk.h"

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t Healthy = -1;
std::atomic<int64_t> damaged_offset{Healthy};

using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

// The C library's pwrite, or a sanitizer's in front of it.
PwriteFunction RealPwrite() {
    static const auto real = reinterpret_cast<PwriteFunction>(::dlsym(RTLD_NEXT, "pwrite"));
    return real;
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    const int64_t damaged = damaged_offset.load();
    if (damaged < offset || damaged >= offset + static_cast<off_t>(size)) {
        return RealPwrite()(fd, data, size, offset);
    }
    std::vector<unsigned char> copy(size);
    std::memcpy(copy.data(), data, size);
    copy[static_cast<size_t>(damaged - offset)] ^= 0xff;
    return RealPwrite()(fd, copy.data(), size, offset);
}

#ifdef KAVEL_DAMAGED_BYTE_FROM_ENVIRONMENT
// Preloaded into a process as a library of its own, the damage is armed from its start by
// KAVEL_DAMAGED_BYTE, an offset.
[[gnu::constructor]] void ArmFromEnvironment() {
    if (const char* offset = std::getenv("KAVEL_DAMAGED_BYTE")) {
        damaged_offset.store(std::strtoll(offset, nullptr, 10));
    }
}
#endif

namespace tool_test {

DamagedByte::DamagedByte(uint64_t offset) {
    damaged_offset.store(static_cast<int64_t>(offset));
}

DamagedByte::~DamagedByte() {
    damaged_offset.store(Healthy);
}

}  // namespace tool_test
