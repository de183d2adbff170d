// The SDK's suite handler: acquires each named suite on first use through the basic
// suite and releases everything it acquired when it ends. A missing basic suite or a
// missing named suite is thrown as PF_Err_BAD_CALLBACK_PARAM.
#pragma once

#include <array>

#include "sdk/AE_EffectSuites.h"
#include "sdk/AE_GeneralPlug.h"
#include "sdk/SPBasic.h"
#include "sdk/SuiteTraits.h"

class AEGP_SuiteHandler {
  public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    PF_HandleSuite2* HandleSuite2() const { return Suite<PF_HandleSuite2>(); }
    PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const { return Suite<PF_ANSICallbacksSuite1>(); }
    AEGP_UtilitySuite7* UtilitySuite7() const { return Suite<AEGP_UtilitySuite7>(); }
    PF_WorldSuite2* WorldSuite2() const { return Suite<PF_WorldSuite2>(); }
    PF_iterateFloatSuite1* IterateFloatSuite1() const { return Suite<PF_iterateFloatSuite1>(); }
    PF_PixelDataSuite1* PixelDataSuite1() const { return Suite<PF_PixelDataSuite1>(); }

    // Any suite that has SuiteTraits.
    template <class S>
    S* Suite() const {
        return static_cast<S*>(
            const_cast<void*>(Acquire(SuiteTraits<S>::name, SuiteTraits<S>::version)));
    }

    const SPBasicSuite* BasicSuite() const { return basic_; }

  private:
    struct Acquired {
        const char* name;
        A_long version;
        const void* suite;
    };
    const void* Acquire(const char* name, A_long version) const;

    const SPBasicSuite* basic_;
    mutable std::array<Acquired, 16> acquired_{};
    mutable size_t count_ = 0;
};
