#include "effect/params_setup.h"

// Placeholder until the parameter table lands: declares nothing.
PF_Err ParamsSetup(PF_InData* /*in_data*/, PF_OutData* /*out_data*/) {
    return PF_Err_NONE;
}
