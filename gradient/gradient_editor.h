// The gradient editor: events and drawing of the two gradient controls. Every handler takes
// the command's records unchanged (the output layer is not used) and answers a host error.
#pragma once

#include "sdk/AE_EffectUI.h"

// Sends clicks, drags and draw events to the handlers below.
PF_Err HandleGradientEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, PF_EventExtra* event);

// Hit test, mode change, start of a drag, new stop, colour picker.
PF_Err GradientEditorClick(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, PF_EventExtra* event);

// Moves, removes and re-inserts the stop that the click picked up.
PF_Err GradientEditorDrag(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output, PF_EventExtra* event);

// Paints the bar and the stop markers.
PF_Err DrawGradientEditor(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output, PF_EventExtra* event);
