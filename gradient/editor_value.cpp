/*
 * Finds the parameter record that a control event edits by the window's index, and rejects a null
 * array, a negative index or an empty slot.
 */
#include "gradient/editor_value.h"

PF_ParamDef& EditedParam(PF_ParamDef* params[], const PF_EventExtra& event) {
    const PF_ParamIndex index = event.effect_win.index;
    if (params == nullptr || index < 0 || params[index] == nullptr) {
        throw A_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    return *params[index];
}
