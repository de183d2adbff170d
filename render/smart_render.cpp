#include "render/render.h"

// Placeholder until the renderer lands: draws nothing.
PF_Err SmartRender(PF_InData*, PF_OutData*, PF_SmartRenderExtra*) {
    return PF_Err_NONE;
}
