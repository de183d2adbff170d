// Drags of a stop picked up by a click: the stop follows the pointer along the bar, leaves the
// gradient while the pointer is below the control and comes back when it returns.
#include <iterator>
#include <optional>

#include "gradient/drag_state.h"
#include "gradient/editor_geometry.h"
#include "gradient/editor_value.h"
#include "gradient/gradient.h"
#include "gradient/gradient_editor.h"

namespace {

// The position under the dragged stop's marker, held to the bar.
float DragTarget(const EditorGeometry& geometry, const GradientDragState& state, int32_t h) {
    const int32_t grab = static_cast<int32_t>(state.grab_offset);
    const auto column = static_cast<int32_t>(int64_t{grab} + h - geometry.bar_left());
    const float p = static_cast<float>(column) / static_cast<float>(geometry.bar_width);
    return p >= 1.0f ? 1.0f : p <= 0.0f ? 0.0f : p;
}

// Puts the dragged stop back at `target`, or next to it towards the middle of the bar when
// another stop holds that position; answers its rank. Nothing is inserted beside a stop whose
// position is not a number: the map, ordered by less-than, has no place for one.
std::optional<int32_t> Reinsert(Gradient& gradient, float target, const GradientDragState& state) {
    const float step = target < 0.5f ? DragNudgeStep : -DragNudgeStep;
    float position = target;
    while (StopAt(gradient, position) != gradient.end()) {
        position += step;
    }
    const auto [stop, inserted] = gradient.emplace(
        position,
        GradientStop{static_cast<GradientMode>(state.mode), state.r, state.g, state.b, state.a});
    if (!inserted) {
        return std::nullopt;
    }
    return static_cast<int32_t>(std::distance(gradient.begin(), stop));
}

}  // namespace

PF_Err GradientEditorDrag(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*,
                          PF_EventExtra* event) {
    if (event->effect_win.area != PF_EA_CONTROL) {
        return PF_Err_NONE;
    }
    PF_ParamDef& param = EditedParam(params, *event);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, param.u.arb_d.value);

    PF_DoClickEventInfo& drag = event->u.do_click;
    const EditorGeometry geometry(event->effect_win.current_frame);
    if (geometry.bar_width <= 0) {
        return PF_Err_NONE;
    }
    GradientDragState state = ReadDragState(drag);
    const float target = DragTarget(geometry, state, drag.screen_point.h);

    if (state.stop_index != RemovedStop) {
        Gradient& gradient = LockedGradient(lock);
        if (state.stop_index < 0 || static_cast<size_t>(state.stop_index) >= gradient.size()) {
            return PF_Err_NONE;
        }
        const auto stop = std::next(gradient.begin(), state.stop_index);
        if (stop->first == target) {
            return PF_Err_NONE;
        }
        gradient.erase(stop);
        MarkChanged(param);
    }
    if (drag.screen_point.v > geometry.bottom) {
        state.stop_index = RemovedStop;
    } else if (const auto rank = Reinsert(LockedGradient(lock), target, state)) {
        state.stop_index = *rank;
        MarkChanged(param);
    } else {
        state.stop_index = RemovedStop;  // still off the bar
    }
    WriteDragState(drag, state);
    return PF_Err_NONE;
}
