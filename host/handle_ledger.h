// The host's memory handles, with an account of every handle made, locked, unlocked and
// disposed, so a test can prove that a command gave back everything it took.
#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>

#include "sdk/AE_Types.h"

namespace host {

struct HandleCounts {
    size_t made = 0;
    size_t locked = 0;
    size_t unlocked = 0;
    size_t disposed = 0;
    size_t live = 0;        // made and not yet disposed
    size_t locked_now = 0;  // handles whose lock count is above zero
    size_t misuses = 0;     // unknown handle, double dispose, unlock without lock
};

class HandleLedger {
  public:
    static HandleLedger& Instance();

    PF_Handle New(A_u_longlong size);
    // A handle whose data pointer is null, as the host hands in "empty" data.
    PF_Handle NewEmpty();
    void* Lock(PF_Handle handle);
    void Unlock(PF_Handle handle);
    void Dispose(PF_Handle handle);
    A_u_longlong Size(PF_Handle handle);
    PF_Err Resize(A_u_longlong size, PF_Handle* handle);
    bool IsLive(PF_Handle handle);

    // Failure injection: the k-th next allocation (1 = the next one) gives no handle;
    // the k-th next lock gives null (and still counts as a lock to be unlocked).
    void FailNthNew(size_t k);
    void FailNthLock(size_t k);

    HandleCounts Counts();
    // Forgets the counters (not the live handles) and any pending failure.
    void ResetCounts();

  private:
    struct Block {
        void* master = nullptr;  // the handle points here
        A_u_longlong size = 0;
        int lock_count = 0;
    };
    Block* Find(PF_Handle handle);

    std::mutex mutex_;
    std::unordered_map<PF_Handle, Block*> blocks_;
    HandleCounts counts_;
    size_t fail_new_in_ = 0;
    size_t fail_lock_in_ = 0;
};

}  // namespace host
