/*
 * Keeps the host's memory handles in one process-wide ledger, guarded by one mutex. Each handle is
 * the address of its block's data pointer. The effect reaches the bytes by dereferencing the
 * handle, while the ledger finds the block by that same address. An unknown handle is counted as a
 * misuse and left untouched. Every other operation updates the counts that tests read, and a test
 * may arm one failing allocation or lock.
 */
#include "host/handle_ledger.h"

#include <cstdlib>
#include <cstring>

namespace host {

HandleLedger& HandleLedger::Instance() {
    static HandleLedger ledger;
    return ledger;
}

// Callers already hold mutex_. Looking up a handle that is not in the ledger, including one
// already disposed, is recorded as a misuse.
HandleLedger::Block* HandleLedger::Find(PF_Handle handle) {
    const auto found = blocks_.find(handle);
    if (found == blocks_.end()) {
        ++counts_.misuses;
        return nullptr;
    }
    return found->second;
}

PF_Handle HandleLedger::New(A_u_longlong size) {
    std::lock_guard lock(mutex_);
    // The countdown fails exactly one call: FailNthNew(2) lets the next allocation through, fails
    // the one after, and leaves the countdown at zero.
    if (fail_new_in_ > 0 && --fail_new_in_ == 0) {
        return nullptr;
    }
    auto* block = new Block;
    block->size = size;
    // Every byte starts as zero so a stale read shows as such rather than as garbage.
    block->master = size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr;
    if (size > 0 && block->master == nullptr) {
        delete block;
        return nullptr;
    }
    auto handle = reinterpret_cast<PF_Handle>(&block->master);
    blocks_.emplace(handle, block);
    ++counts_.made;
    ++counts_.live;
    return handle;
}

PF_Handle HandleLedger::NewEmpty() {
    return New(0);
}

void* HandleLedger::Lock(PF_Handle handle) {
    std::lock_guard lock(mutex_);
    Block* block = Find(handle);
    if (block == nullptr) {
        return nullptr;
    }
    // A lock that answers null still counts as taken: the caller unlocks every lock call.
    if (block->lock_count++ == 0) {
        ++counts_.locked_now;
    }
    ++counts_.locked;
    if (fail_lock_in_ > 0 && --fail_lock_in_ == 0) {
        return nullptr;
    }
    return block->master;
}

void HandleLedger::Unlock(PF_Handle handle) {
    std::lock_guard lock(mutex_);
    Block* block = Find(handle);
    if (block == nullptr) {
        return;
    }
    // Unlocking a handle that is not locked changes only the misuse count, so a lock count never
    // drops below zero.
    if (block->lock_count == 0) {
        ++counts_.misuses;
        return;
    }
    if (--block->lock_count == 0) {
        --counts_.locked_now;
    }
    ++counts_.unlocked;
}

void HandleLedger::Dispose(PF_Handle handle) {
    std::lock_guard lock(mutex_);
    Block* block = Find(handle);
    if (block == nullptr) {
        return;
    }
    // A handle disposed while locked leaves the locked_now tally, so that tally counts only
    // handles still in the ledger.
    if (block->lock_count > 0) {
        --counts_.locked_now;
    }
    blocks_.erase(handle);
    std::free(block->master);
    delete block;
    ++counts_.disposed;
    --counts_.live;
}

A_u_longlong HandleLedger::Size(PF_Handle handle) {
    std::lock_guard lock(mutex_);
    Block* block = Find(handle);
    return block != nullptr ? block->size : 0;
}

PF_Err HandleLedger::Resize(A_u_longlong size, PF_Handle* handle) {
    std::lock_guard lock(mutex_);
    Block* block = handle != nullptr ? Find(*handle) : nullptr;
    if (block == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Resizing may move the data, so a locked handle, whose data pointer a caller may still hold,
    // is refused.
    if (block->lock_count > 0) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    void* grown = std::realloc(block->master, static_cast<size_t>(size));
    if (size > 0 && grown == nullptr) {
        return PF_Err_OUT_OF_MEMORY;
    }
    // Grown bytes start as zero, like new ones: resizing 4 bytes to 10 clears bytes 4 through 9.
    if (size > block->size) {
        std::memset(static_cast<char*>(grown) + block->size, 0,
                    static_cast<size_t>(size - block->size));
    }
    // The handle is the address of block->master, so updating master in place keeps the same
    // handle valid after the data moves.
    block->master = size > 0 ? grown : nullptr;
    block->size = size;
    return PF_Err_NONE;
}

bool HandleLedger::IsLive(PF_Handle handle) {
    std::lock_guard lock(mutex_);
    return blocks_.count(handle) != 0;
}

void HandleLedger::FailNthNew(size_t k) {
    std::lock_guard lock(mutex_);
    fail_new_in_ = k;
}

void HandleLedger::FailNthLock(size_t k) {
    std::lock_guard lock(mutex_);
    fail_lock_in_ = k;
}

HandleCounts HandleLedger::Counts() {
    std::lock_guard lock(mutex_);
    return counts_;
}

void HandleLedger::ResetCounts() {
    std::lock_guard lock(mutex_);
    // Live and currently locked handles still exist, so those two tallies are kept while every
    // cumulative count goes back to zero.
    const size_t live = counts_.live;
    const size_t locked_now = counts_.locked_now;
    counts_ = HandleCounts{};
    counts_.live = live;
    counts_.locked_now = locked_now;
    fail_new_in_ = 0;
    fail_lock_in_ = 0;
}

}  // namespace host
