// A host memory handle owned by a command: made through the handle suite, unlocked and
// disposed when the scope ends unless it was handed over to the host.
#pragma once

#include "sdk/AE_EffectSuites.h"

class HostHandle {
  public:
    // Makes a handle of `size` bytes; `Get()` is null when the host gave none.
    HostHandle(const PF_HandleSuite2* suite, A_HandleSize size)
        : suite_(suite), handle_(suite->host_new_handle(size)) {}
    ~HostHandle() {
        Unlock();
        if (owned_ && handle_ != nullptr) {
            suite_->host_dispose_handle(handle_);
        }
    }
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;

    PF_Handle Get() const { return handle_; }

    // The address of the contents, or null when the lock gave none. Every lock is
    // answered by an unlock, also one that gave null.
    void* Lock() {
        locked_ = true;
        return suite_->host_lock_handle(handle_);
    }
    void Unlock() {
        if (locked_) {
            suite_->host_unlock_handle(handle_);
            locked_ = false;
        }
    }
    // Hands the handle to the host: it is no longer disposed here (but still unlocked).
    PF_Handle GiveToHost() {
        owned_ = false;
        return handle_;
    }

  private:
    const PF_HandleSuite2* suite_;
    PF_Handle handle_;
    bool owned_ = true;
    bool locked_ = false;
};
