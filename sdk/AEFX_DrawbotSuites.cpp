/*
 * Acquires the four Drawbot suites as one unit and releases them again, both driven by a single
 * compile-time table of names and versions taken from SuiteTraits. Acquisition walks the table in
 * order. On a failure it gives back the suites already held, newest first, and clears the caller's
 * record, so the caller holds all four or none. Release walks the same table and keeps the first
 * failure.
 */
#include "sdk/AEFX_DrawbotSuites.h"

#include "sdk/AEFX_SuiteHelper.h"

namespace {

struct SuiteName {
    const char* name;
    A_long version;
};

template <class S>
constexpr SuiteName NameOf() {
    return SuiteName{SuiteTraits<S>::name, SuiteTraits<S>::version};
}

constexpr SuiteName DrawbotSuites[] = {
    NameOf<DRAWBOT_DrawbotSuite1>(),
    NameOf<DRAWBOT_SupplierSuite1>(),
    NameOf<DRAWBOT_SurfaceSuite2>(),
    NameOf<DRAWBOT_PathSuite1>(),
};

}  // namespace

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data,
                                 AEFX_DrawbotSuitesRec* suitesP) {
    void* acquired[4] = {};
    // The count 4 is the length of DrawbotSuites, and acquired[i] lands in the record field with
    // the same index below.
    for (size_t i = 0; i < 4; ++i) {
        const PF_Err err = AEFX_AcquireSuite(in_data, out_data, DrawbotSuites[i].name,
                                             DrawbotSuites[i].version, nullptr, &acquired[i]);
        if (err != PF_Err_NONE) {
            // The acquisition failure is what the caller hears of; these releases stay quiet.
            SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
            // These go straight through the basic suite rather than AEFX_ReleaseSuite, so a
            // release failure cannot overwrite the acquisition's message in return_msg.
            while (basic != nullptr && i > 0) {
                --i;
                basic->ReleaseSuite(DrawbotSuites[i].name, DrawbotSuites[i].version);
            }
            if (suitesP != nullptr) {
                *suitesP = AEFX_DrawbotSuitesRec{};
            }
            return err;
        }
    }
    // A null record is found only after all four suites are held, so they are released again
    // before the error is returned.
    if (suitesP == nullptr) {
        AEFX_ReleaseDrawbotSuites(in_data, out_data);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    suitesP->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(acquired[0]);
    suitesP->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(acquired[1]);
    suitesP->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite2*>(acquired[2]);
    suitesP->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(acquired[3]);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data) {
    PF_Err first = PF_Err_NONE;
    for (const SuiteName& suite : DrawbotSuites) {
        const PF_Err err = AEFX_ReleaseSuite(in_data, out_data, suite.name, suite.version, nullptr);
        if (first == PF_Err_NONE) {
            first = err;
        }
    }
    return first;
}
