// The command handlers of the effect's own core.
#pragma once

#include "sdk/AE_Effect.h"
#include "sdk/AE_EffectSmart.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra);

// Grows `destination` in place to take in `source`.
void MergeResultRect(const PF_LRect& source, PF_LRect& destination);
