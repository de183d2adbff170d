#include "effect/effect_main.h"

#include "common/host_error.h"
#include "effect/commands.h"
#include "effect/custom_ui_params.h"
#include "effect/effect_identity.h"

PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB2 inPluginDataCallBackPtr,
                               SPBasicSuite* /*inSPBasicSuitePtr*/, const char* /*inHostName*/,
                               const char* /*inHostVersion*/) {
    return PF_REGISTER_EFFECT_EXT2(
        inPtr, inPluginDataCallBackPtr, EffectName, EffectMatchName, EffectCategory, EffectKind,
        EffectEntryPointName, EffectApiVersionMajor, EffectApiVersionMinor, EffectReservedInfo);
}

// The one place where every failure of a command ends: nothing thrown crosses the
// module's boundary.
PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra) {
    return AnswerOf([&] {
        BuildCustomUiParams();
        return DispatchCommand(cmd, in_data, out_data, params, output, extra);
    });
}
