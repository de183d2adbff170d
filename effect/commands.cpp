/*
 * Routes each host command to its handler through a table built once, indexed by command value.
 * Adapters give every handler the same five-argument shape: InOut drops the arguments its handler
 * does not take, while PreRender, Render, Event and ArbitraryCallback cast the untyped extra
 * pointer to the record their command carries. DispatchCommand checks the command value against
 * the table's bounds before indexing, so out-of-range values are answered 0 without reaching any
 * handler.
 */
#include "effect/commands.h"

#include "effect/custom_ui_params.h"
#include "effect/global_data.h"
#include "effect/handlers.h"
#include "effect/params_setup.h"
#include "effect/sequence_data.h"
#include "gradient/gradient_arb.h"
#include "gradient/gradient_editor.h"
#include "render/render.h"
#include "sdk/AE_EffectArb.h"
#include "sdk/AE_EffectUI.h"

namespace {

// Fills every table slot not given a handler; answering PF_Err_NONE lets the host carry on as if
// the command were handled.
PF_Err AnswerNone(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) {
    return PF_Err_NONE;
}

// Adapts a handler that takes only the input and output records.
template <PF_Err (*Handler)(PF_InData*, PF_OutData*)>
PF_Err InOut(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*) {
    return Handler(in_data, out_data);
}

// For this command extra holds the smart pre-render record, and Render's extra holds the smart
// render record.
PF_Err PreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*,
                 void* extra) {
    return SmartPreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void* extra) {
    return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
}

// Only events of the two gradient controls reach the editor.
PF_Err Event(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
             void* extra) {
    auto* event = static_cast<PF_EventExtra*>(extra);
    if (event == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;  // no event record to read the control from
    }
    if (!IsCustomUiParam(event->effect_win.index)) {
        return PF_Err_NONE;
    }
    return HandleGradientEvent(in_data, out_data, params, output, event);
}

// A callback for arbitrary data other than the gradient type is refused as unrecognised rather
// than answered 0.
PF_Err ArbitraryCallback(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_LayerDef* output, void* extra) {
    auto* arb = static_cast<PF_ArbParamsExtra*>(extra);
    if (!IsGradientArbCall(arb)) {
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    return DispatchGradientArbCall(in_data, out_data, params, output, arb);
}

}  // namespace

// An immediately invoked lambda fills the const table once; fill runs first, so no slot is ever
// left null before the named commands overwrite theirs.
const std::array<CommandHandler, PF_Cmd_NUM_CMDS> CommandTable = [] {
    std::array<CommandHandler, PF_Cmd_NUM_CMDS> table{};
    table.fill(&AnswerNone);  // every command not named below is answered 0
    table[PF_Cmd_ABOUT] = &InOut<About>;
    table[PF_Cmd_GLOBAL_SETUP] = &InOut<GlobalSetup>;
    table[PF_Cmd_GLOBAL_SETDOWN] = &InOut<GlobalSetdown>;
    table[PF_Cmd_PARAMS_SETUP] = &InOut<ParamsSetup>;
    table[PF_Cmd_SEQUENCE_SETUP] = &InOut<SetupSequenceData>;
    table[PF_Cmd_SEQUENCE_RESETUP] = &InOut<ResetupSequenceData>;
    table[PF_Cmd_SEQUENCE_FLATTEN] = &InOut<FlattenSequenceData>;
    table[PF_Cmd_SEQUENCE_SETDOWN] = &InOut<SetdownSequenceData>;
    table[PF_Cmd_EVENT] = &Event;
    table[PF_Cmd_ARBITRARY_CALLBACK] = &ArbitraryCallback;
    table[PF_Cmd_SMART_PRE_RENDER] = &PreRender;
    table[PF_Cmd_SMART_RENDER] = &Render;
    table[PF_Cmd_GET_FLATTENED_SEQUENCE_DATA] = &InOut<GetFlattenedSequenceData>;
    return table;
}();

PF_Err DispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra) {
    // PF_Cmd is signed, so both ends are checked; a value of PF_Cmd_NUM_CMDS or above, or below 0,
    // would otherwise index outside the array.
    if (cmd < 0 || cmd >= PF_Cmd_NUM_CMDS) {
        return PF_Err_NONE;
    }
    return CommandTable[static_cast<size_t>(cmd)](in_data, out_data, params, output, extra);
}
