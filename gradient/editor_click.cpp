// Clicks in a gradient control: Ctrl-click cycles a stop's mode, a click on a stop starts a
// drag, a double click adds a stop or opens the colour picker for the stop under it.
#include <cmath>

#include "gradient/drag_state.h"
#include "gradient/editor_geometry.h"
#include "gradient/editor_value.h"
#include "gradient/gradient.h"
#include "gradient/gradient_editor.h"
#include "sdk/AEFX_SuiteHelper.h"
#include "sdk/AE_EffectUISuites.h"

namespace {

constexpr const char* ColorPickerTitle = "Gradient Color";

struct Hit {
    Gradient::iterator stop;
    int32_t index;
};

// The first stop, in ascending position, whose marker lies within the hit radius of `e`.
bool HitTest(Gradient& gradient, float e, float radius, Hit& hit) {
    int32_t index = 0;
    for (auto stop = gradient.begin(); stop != gradient.end(); ++stop, ++index) {
        if (std::fabs(stop->first - e) < radius) {
            hit = Hit{stop, index};
            return true;
        }
    }
    return false;
}

GradientMode NextMode(GradientMode mode) {
    switch (mode) {
        case GradientMode::linear:
            return GradientMode::sin;
        case GradientMode::sin:
            return GradientMode::edge;
        case GradientMode::edge:
            return GradientMode::linear;
        default:
            return mode;  // modes without a name stay as they are
    }
}

GradientDragState StartDrag(const EditorGeometry& geometry, const Hit& hit, int32_t h) {
    const GradientStop& stop = hit.stop->second;
    const float column = std::trunc(hit.stop->first * static_cast<float>(geometry.bar_width));
    // A hit stop lies within a few pixels of the control, so its column fits an int32.
    const int64_t offset = static_cast<int64_t>(column) + geometry.bar_left() - h;
    return GradientDragState{static_cast<int32_t>(offset),
                             hit.index,
                             static_cast<int32_t>(stop.mode),
                             stop.r,
                             stop.g,
                             stop.b,
                             stop.a};
}

// A new stop at e, coloured and moded as the gradient is there; sin where no mode is reported.
// Answers whether it was added: not where a stop is, nor beside a stop whose position is not a
// number (the map, ordered by less-than, has no place for one).
bool AddStop(Gradient& gradient, float e) {
    GradientMode mode = GradientMode::sin;
    float rgba[4];
    EvaluateGradient(gradient, rgba, e, &mode);
    return StopAt(gradient, e) == gradient.end() &&
           gradient.emplace(e, GradientStop{mode, rgba[0], rgba[1], rgba[2], rgba[3]}).second;
}

// The host's colour picker for `stop`; its r, g and b take the chosen colour, its alpha stays.
PF_Err PickColour(PF_InData* in_data, PF_OutData* out_data, GradientStop& stop,
                  PF_ParamDef& param) {
    void* suite = nullptr;
    PF_Err err =
        AEFX_AcquireSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion6, nullptr, &suite);
    if (err != PF_Err_NONE) {
        return err;
    }
    const PF_PixelFloat sample{stop.a, stop.r, stop.g, stop.b};
    PF_PixelFloat chosen{};
    const PF_Err picked = static_cast<PF_AppSuite6*>(suite)->PF_AppColorPickerDialog(
        ColorPickerTitle, &sample, false, &chosen);
    if (picked == PF_Err_NONE) {
        stop.r = chosen.red;
        stop.g = chosen.green;
        stop.b = chosen.blue;
        MarkChanged(param);
    } else if (picked != PF_Interrupt_CANCEL) {
        err = picked;
    }
    const PF_Err released =
        AEFX_ReleaseSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion6, nullptr);
    return err != PF_Err_NONE ? err : released;
}

}  // namespace

PF_Err GradientEditorClick(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef*, PF_EventExtra* event) {
    if (event->effect_win.area != PF_EA_CONTROL) {
        return PF_Err_NONE;
    }
    PF_ParamDef& param = EditedParam(params, *event);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, param.u.arb_d.value);

    PF_DoClickEventInfo& click = event->u.do_click;
    const EditorGeometry geometry(event->effect_win.current_frame);
    const int32_t h = click.screen_point.h;
    if (h < geometry.left || h > geometry.right || geometry.bar_width <= 0) {
        return PF_Err_NONE;
    }
    Gradient& gradient = LockedGradient(lock);
    const float e = geometry.PositionUnder(h);
    Hit hit{};
    const bool on_stop = HitTest(gradient, e, geometry.HitRadius(), hit);

    PF_Err err = PF_Err_NONE;
    if ((click.modifiers & PF_Mod_CMD_CTRL_KEY) != 0) {
        if (on_stop) {
            hit.stop->second.mode = NextMode(hit.stop->second.mode);
            MarkChanged(param);
            MarkHandled(*event);
        }
    } else if (click.num_clicks == 1) {
        if (on_stop) {
            click.send_drag = 1;
            WriteDragState(click, StartDrag(geometry, hit, h));
            MarkHandled(*event);
        }
    } else if (click.num_clicks == 2 && !on_stop) {
        if (AddStop(gradient, e)) {
            MarkChanged(param);
        }
        MarkHandled(*event);
    } else if (click.num_clicks == 2) {
        err = PickColour(in_data, out_data, hit.stop->second, param);
        if (err == PF_Err_NONE) {
            MarkHandled(*event);
        }
    } else {
        MarkHandled(*event);
    }
    return err;
}
