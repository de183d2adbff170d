// Scope holders for Drawbot supplier objects. A holder gives its object back when the scope
// ends; the destructor cannot report a failed release, so code that must learn of one calls
// Release() (which throws DRAWBOT_Exception) or ReleaseNow() (which answers the error) first.
#pragma once

#include "sdk/DrawbotSuite.h"

// A failed Drawbot call that cannot be answered where it happened.
struct DRAWBOT_Exception {
    SPErr err;
};

class DRAWBOT_ObjectP {
  public:
    explicit DRAWBOT_ObjectP(const DRAWBOT_SupplierSuite1* suite) : suite_(suite) {}
    ~DRAWBOT_ObjectP() { ReleaseNow(); }
    DRAWBOT_ObjectP(const DRAWBOT_ObjectP&) = delete;
    DRAWBOT_ObjectP& operator=(const DRAWBOT_ObjectP&) = delete;

    DRAWBOT_ObjectRef Get() const { return ref_; }
    // Where a supplier call writes the object it makes; an object held before is given back.
    DRAWBOT_ObjectRef* Receive() {
        ReleaseNow();
        return &ref_;
    }
    // Gives the object back now. The host forgets the object even when it reports an error.
    SPErr ReleaseNow() {
        DRAWBOT_ObjectRef ref = ref_;
        ref_ = nullptr;
        return ref != nullptr ? suite_->ReleaseObject(ref) : kSPNoError;
    }
    void Release() { Check(ReleaseNow()); }

  protected:
    static void Check(SPErr err) {
        if (err != kSPNoError) {
            throw DRAWBOT_Exception{err};
        }
    }
    const DRAWBOT_SupplierSuite1* suite_;

  private:
    DRAWBOT_ObjectRef ref_ = nullptr;
};

// The holders below make their object in the constructor and throw DRAWBOT_Exception when
// the supplier cannot make it.
class DRAWBOT_PenP : public DRAWBOT_ObjectP {
  public:
    DRAWBOT_PenP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier,
                 const DRAWBOT_ColorRGBA* color, float size)
        : DRAWBOT_ObjectP(suite) {
        Check(suite_->NewPen(supplier, color, size, Receive()));
    }
};

class DRAWBOT_BrushP : public DRAWBOT_ObjectP {
  public:
    DRAWBOT_BrushP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier,
                   const DRAWBOT_ColorRGBA* color)
        : DRAWBOT_ObjectP(suite) {
        Check(suite_->NewBrush(supplier, color, Receive()));
    }
};

class DRAWBOT_PathP : public DRAWBOT_ObjectP {
  public:
    DRAWBOT_PathP(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier)
        : DRAWBOT_ObjectP(suite) {
        Check(suite_->NewPath(supplier, Receive()));
    }
};
