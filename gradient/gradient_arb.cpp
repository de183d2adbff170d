#include "gradient/gradient_arb.h"

// Placeholder until the gradient value lands: no call is recognised.
bool IsGradientArbCall(const PF_ArbParamsExtra* /*extra*/) {
    return false;
}

PF_Err DispatchGradientArbCall(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*,
                               PF_ArbParamsExtra*) {
    return PF_Err_UNRECOGNIZED_PARAM_TYPE;
}
