// The value a control event edits: the gradient handle of the event's parameter.
#pragma once

#include "sdk/AE_EffectUI.h"

// The parameter record of the event's control; throws PF_Err_BAD_CALLBACK_PARAM when the host
// handed no parameter array or no record at that index.
PF_ParamDef& EditedParam(PF_ParamDef* params[], const PF_EventExtra& event);

inline void MarkChanged(PF_ParamDef& param) {
    param.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

inline void MarkHandled(PF_EventExtra& event) {
    event.evt_out_flags = PF_EO_HANDLED_EVENT;
}
