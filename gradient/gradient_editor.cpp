#include "gradient/gradient_editor.h"

// Placeholder until the editor lands: events are not handled.
PF_Err HandleGradientEvent(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra*) {
    return PF_Err_NONE;
}
