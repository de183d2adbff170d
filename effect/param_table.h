// The effect's parameters as the effect controls show them: type, name, flags, ranges,
// defaults and display of each MainParams id. Set-up declares them from here, the render
// record reads them by the types given here.
#pragma once

#include <array>

#include "effect/param_ids.h"
#include "sdk/AE_Effect.h"

enum class ValueDisplay { plain, percent };

struct ParamSpec {
    MainParams id;
    PF_ParamType type;
    A_long name_slot;  // UiString slot of the name; 0 for group ends, which have none
    PF_ParamFlags flags;
    // Sliders and float sliders. A float slider's default is a float: 1.4 is stored as the
    // float nearest 1.4, and widened from there.
    double valid_min = 0, valid_max = 0;
    double slider_min = 0, slider_max = 0;
    // The default: slider and float-slider value, angle in degrees, checkbox 0 or 1, popup
    // choice (1-based).
    double dephault = 0;
    ValueDisplay display = ValueDisplay::plain;
    A_long text_slot = 0;  // checkbox label slot, or popup choice-list slot
    A_short num_choices = 0;
};

// The custom control of both gradient parameters.
inline constexpr A_short GradientControlWidth = 150;
inline constexpr A_short GradientControlHeight = 50;

namespace param_spec {

constexpr ParamSpec GroupStart(MainParams id, A_long name_slot) {
    return {id, PF_Param_GROUP_START, name_slot, PF_ParamFlag_START_COLLAPSED};
}
constexpr ParamSpec GroupEnd(MainParams id) {
    return {id, PF_Param_GROUP_END, 0, 0};
}
constexpr ParamSpec Popup(MainParams id, A_long name_slot, A_short num_choices, A_long list_slot) {
    ParamSpec row{id, PF_Param_POPUP, name_slot,
                   PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP};
    row.dephault = 1;
    row.text_slot = list_slot;
    row.num_choices = num_choices;
    return row;
}
constexpr ParamSpec FloatSlider(MainParams id, A_long name_slot, double valid_min, double valid_max,
                                double slider_min, double slider_max, double dephault,
                                ValueDisplay display) {
    return {id,         PF_Param_FLOAT_SLIDER,
            name_slot,  0,
            valid_min,  valid_max,
            slider_min, slider_max,
            dephault,   display};
}
constexpr ParamSpec Slider(MainParams id, A_long name_slot, double valid_min, double valid_max,
                           double slider_min, double slider_max, double dephault) {
    return {id,        PF_Param_SLIDER, name_slot,  0,       valid_min,
            valid_max, slider_min,      slider_max, dephault};
}
constexpr ParamSpec Angle(MainParams id, A_long name_slot, double degrees) {
    ParamSpec row{id, PF_Param_ANGLE, name_slot, 0};
    row.dephault = degrees;
    return row;
}
constexpr ParamSpec Checkbox(MainParams id, A_long name_slot, bool on, A_long label_slot) {
    ParamSpec row{id, PF_Param_CHECKBOX, name_slot, 0};
    row.dephault = on ? 1 : 0;
    row.text_slot = label_slot;
    return row;
}
constexpr ParamSpec Layer(MainParams id, A_long name_slot) {
    return {id, PF_Param_LAYER, name_slot, 0};
}
constexpr ParamSpec GradientData(MainParams id, A_long name_slot) {
    return {id, PF_Param_ARBITRARY_DATA, name_slot, 0};
}

}  // namespace param_spec

// The 86 parameters, indexed by MainParams id.
extern const std::array<ParamSpec, MainParamsCount> ParamTable;

inline const ParamSpec& ParamSpecOf(MainParams id) {
    return ParamTable[static_cast<size_t>(id)];
}

// Whether the parameter carries a value (group starts and ends carry none).
constexpr bool HasValue(const ParamSpec& row) {
    return row.type != PF_Param_GROUP_START && row.type != PF_Param_GROUP_END;
}
