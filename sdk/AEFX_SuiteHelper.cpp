/*
 * Wraps the basic suite's acquire and release for one suite at a time. Each call either succeeds
 * silently or writes a message into the output record, flags it for display and answers
 * PF_Err_BAD_CALLBACK_PARAM, with a fixed default text when the caller passes none.
 */
#include "sdk/AEFX_SuiteHelper.h"

#include <cstdio>

#include "sdk/SPBasic.h"

namespace {
constexpr const char* kAcquireFailed = "Not able to acquire AEFX Suite.";
constexpr const char* kReleaseFailed = "Not able to release AEFX Suite.";
}  // namespace

void AEFX_ReportError(PF_OutData* out_data, const char* message) {
    if (out_data == nullptr) {
        return;
    }
    // Passing the message as the argument of "%s" keeps any % in it literal; the copy is cut to
    // fit return_msg and always ends with a zero.
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", message);
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_stringPC, void** suitePP) {
    const void* suite = nullptr;
    SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    // Cleared first, so every failure path leaves the caller holding null.
    if (suitePP != nullptr) {
        *suitePP = nullptr;
    }
    if (basic == nullptr || suitePP == nullptr ||
        basic->AcquireSuite(name, version, &suite) != kSPNoError || suite == nullptr) {
        AEFX_ReportError(out_data, error_stringPC != nullptr ? error_stringPC : kAcquireFailed);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suitePP = const_cast<void*>(suite);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_stringPC) {
    SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    if (basic == nullptr || basic->ReleaseSuite(name, version) != kSPNoError) {
        AEFX_ReportError(out_data, error_stringPC != nullptr ? error_stringPC : kReleaseFailed);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}
