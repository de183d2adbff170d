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
std::atomic<int64_t> flipped_offset{Healthy};
std::atomic<int64_t> lost_from{Healthy};

using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

// The C library's pwrite, or a sanitizer's in front of it.
PwriteFunction RealPwrite() {
    static const auto real = reinterpret_cast<PwriteFunction>(::dlsym(RTLD_NEXT, "pwrite"));
    return real;
}

bool Covers(int64_t at, off_t offset, size_t size) {
    return at >= offset && at < offset + static_cast<off_t>(size);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    const int64_t flipped = flipped_offset.load();
    const int64_t lost = lost_from.load();
    const size_t kept = Covers(lost, offset, size) ? static_cast<size_t>(lost - offset) : size;
    if (kept == size && !Covers(flipped, offset, size)) {
        return RealPwrite()(fd, data, size, offset);
    }
    std::vector<unsigned char> copy(size);
    std::memcpy(copy.data(), data, size);
    if (Covers(flipped, offset, size)) {
        copy[static_cast<size_t>(flipped - offset)] ^= 0xff;
    }
    const ssize_t written = kept == 0 ? 0 : RealPwrite()(fd, copy.data(), kept, offset);
    // What the real disk refused it reports as it is.
    return written < static_cast<ssize_t>(kept) ? written : static_cast<ssize_t>(size);
}

#ifdef KAVEL_DAMAGE_FROM_ENVIRONMENT
// Preloaded into a process as a library of its own, the damage is armed from its start by
// KAVEL_DAMAGED_BYTE (flipped) or KAVEL_LOST_END (lost from), each an offset.
[[gnu::constructor]] void ArmFromEnvironment() {
    if (const char* offset = std::getenv("KAVEL_DAMAGED_BYTE")) {
        flipped_offset.store(std::strtoll(offset, nullptr, 10));
    }
    if (const char* offset = std::getenv("KAVEL_LOST_END")) {
        lost_from.store(std::strtoll(offset, nullptr, 10));
    }
}
#endif

namespace tool_test {

DamagingDisk::DamagingDisk(Damage damage, uint64_t offset) {
    (damage == Damage::FlippedByte ? flipped_offset : lost_from)
        .store(static_cast<int64_t>(offset));
}

DamagingDisk::~DamagingDisk() {
    flipped_offset.store(Healthy);
    lost_from.store(Healthy);
}

}  // namespace tool_test
