// The gradient editor: events and drawing of the two gradient controls.
#pragma once

#include "sdk/AE_EffectUI.h"

PF_Err HandleGradientEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, PF_EventExtra* event);
