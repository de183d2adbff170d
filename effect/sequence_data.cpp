#include "effect/sequence_data.h"

#include <cstring>

#include "common/host_handle.h"
#include "effect/effect_identity.h"
#include "sdk/AEGP_SuiteHandler.h"

std::array<uint8_t, 16> FlatSequenceData() {
    std::array<uint8_t, 16> bytes{1, 'T', 'E', 'M', 'P', 0, 0, 0};
    const uint32_t words[2] = {8, EffectVersion};
    for (size_t w = 0; w < 2; ++w) {
        for (size_t b = 0; b < 4; ++b) {
            bytes[8 + w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
        }
    }
    return bytes;
}

namespace {

bool IsEmptyHandle(PF_Handle h) {
    return h == nullptr || *h == nullptr;
}

// Makes a live one-byte sequence data handle holding 0. `no_handle_err` is the answer
// when the host gives no handle; a failed lock answers 0 with nothing stored.
PF_Err MakeLiveSequenceData(PF_InData* in_data, PF_OutData* out_data, PF_Err no_handle_err) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    HostHandle handle(suites.HandleSuite2(), 1);
    if (handle.Get() == nullptr) {
        return no_handle_err;
    }
    auto* byte = static_cast<uint8_t*>(handle.Lock());
    if (byte == nullptr) {
        return PF_Err_NONE;
    }
    *byte = 0;
    out_data->sequence_data = handle.GiveToHost();
    return PF_Err_NONE;
}

// Steps shared by flatten and the flattened copy: a new handle holding the flat record,
// stored in the output record.
PF_Err StoreFlatCopy(PF_InData* in_data, PF_OutData* out_data, bool dispose_live_data) {
    if (in_data->sequence_data == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    if (*in_data->sequence_data == nullptr) {
        return PF_Err_NONE;
    }
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    HostHandle handle(suites.HandleSuite2(), 16);
    if (handle.Get() == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    void* bytes = handle.Lock();
    if (bytes == nullptr) {
        return PF_Err_NONE;  // the live data stays in place
    }
    const std::array<uint8_t, 16> flat = FlatSequenceData();
    std::memcpy(bytes, flat.data(), flat.size());
    if (dispose_live_data) {
        suites.HandleSuite2()->host_dispose_handle(in_data->sequence_data);
    }
    out_data->sequence_data = handle.GiveToHost();
    return PF_Err_NONE;
}

}  // namespace

PF_Err SetupSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    return MakeLiveSequenceData(in_data, out_data, PF_Err_OUT_OF_MEMORY);
}

// Whatever came in (a flattened record after a load, or live data) is neither read nor
// disposed: fresh live data replaces it.
PF_Err ResetupSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    if (IsEmptyHandle(in_data->sequence_data)) {
        return PF_Err_NONE;
    }
    return MakeLiveSequenceData(in_data, out_data, PF_Err_NONE);
}

PF_Err FlattenSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    return StoreFlatCopy(in_data, out_data, /*dispose_live_data=*/true);
}

PF_Err SetdownSequenceData(PF_InData* in_data, PF_OutData* /*out_data*/) {
    if (in_data->sequence_data != nullptr) {
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        suites.HandleSuite2()->host_dispose_handle(in_data->sequence_data);
    }
    return PF_Err_NONE;
}

PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data) {
    return StoreFlatCopy(in_data, out_data, /*dispose_live_data=*/false);
}
