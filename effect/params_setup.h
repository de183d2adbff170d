// Declares the effect's parameters to the host.
#pragma once

#include "sdk/AE_Effect.h"

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
