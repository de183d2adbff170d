// Smart rendering: the effect's only road to a frame.
#pragma once

#include "sdk/AE_EffectSmart.h"

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra);
