// Replaces the global operator new of this program, and so of OpenImageIO and the C++ libraries
// under it, to note each allocation that fails; C libraries report theirs in their messages. The
// memory still comes from malloc, which glibc's heap checker watches.
#include "tests/damaged/failed_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace damaged {
namespace {

std::atomic<size_t> largest_failed{0};

void NoteFailure(size_t size) {
    size_t largest = largest_failed.load();
    while (size > largest && !largest_failed.compare_exchange_weak(largest, size)) {
    }
}

}  // namespace

size_t LargestFailedAllocation() {
    return largest_failed.load();
}

}  // namespace damaged

void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    damaged::NoteFailure(size);
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes whole multiples of the alignment.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    if (rounded >= size) {
        if (void* memory = std::aligned_alloc(align, rounded)) {
            return memory;
        }
    }
    damaged::NoteFailure(size);
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
