// Sequence data: a live zero byte per instance, flattened into a fixed 16-byte record.
#pragma once

#include <array>
#include <cstdint>

#include "sdk/AE_Effect.h"

// The flattened record: 01 "TEMP" 00 00 00, int32 8, int32 version word (little-endian).
std::array<uint8_t, 16> FlatSequenceData();

PF_Err SetupSequenceData(PF_InData* in_data, PF_OutData* out_data);
PF_Err ResetupSequenceData(PF_InData* in_data, PF_OutData* out_data);
PF_Err FlattenSequenceData(PF_InData* in_data, PF_OutData* out_data);
PF_Err SetdownSequenceData(PF_InData* in_data, PF_OutData* out_data);
PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data);
