// SDK helpers that acquire and release the four Drawbot suites together.
#pragma once

#include "sdk/AE_Effect.h"
#include "sdk/DrawbotSuite.h"

struct AEFX_DrawbotSuitesRec {
    DRAWBOT_DrawbotSuite1* drawbot_suiteP;
    DRAWBOT_SupplierSuite1* supplier_suiteP;
    DRAWBOT_SurfaceSuite2* surface_suiteP;
    DRAWBOT_PathSuite1* path_suiteP;
};

// Acquires the draw, supplier, surface and path suites, in that order. On failure the suites
// already acquired are released again, *suitesP is cleared, and the error (with its message
// for the user) is that of AEFX_AcquireSuite.
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data,
                                 AEFX_DrawbotSuitesRec* suitesP);

// Releases all four; every one is released even after a failure, and the first failure is
// the answer.
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data);
