// The host's arbitrary-data callbacks for the two gradient parameters.
#pragma once

#include "sdk/AE_EffectArb.h"

bool IsGradientArbCall(const PF_ArbParamsExtra* extra);
PF_Err DispatchGradientArbCall(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                               PF_LayerDef* output, PF_ArbParamsExtra* extra);
