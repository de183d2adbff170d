// Global data (the plug-in id the host assigns) and the global set-down.
#pragma once

#include "sdk/AE_Effect.h"

PF_Err CreateGlobalData(PF_InData* in_data, PF_OutData* out_data);
PF_Err DisposeGlobalData(PF_InData* in_data);
PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData* out_data);
