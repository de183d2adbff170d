// Small facts about host parameter records that the instance's parts share.
#pragma once

#include <stdexcept>
#include <string>

#include "host/error_text.h"
#include "sdk/AE_Effect.h"

namespace host {

// An error of the effect's answer, for people.
inline std::runtime_error EffectError(const std::string& what, PF_Err err) {
    return std::runtime_error(what + " (effect answered " + ErrorText(err) + ")");
}

// The value a record holds, as ParamValue::number keeps it.
inline double NumberOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            return def.u.fs_d.value;
        case PF_Param_SLIDER:
            return def.u.sd.value;
        case PF_Param_ANGLE:
            return def.u.ad.value;
        case PF_Param_CHECKBOX:
            return def.u.bd.value;
        case PF_Param_POPUP:
            return def.u.pd.value;
        default:
            return 0;
    }
}

// Group starts and ends carry no value.
inline bool HasValue(PF_ParamType type) {
    return type != PF_Param_GROUP_START && type != PF_Param_GROUP_END;
}

}  // namespace host
