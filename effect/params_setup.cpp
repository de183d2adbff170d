#include "effect/params_setup.h"

#include <cmath>
#include <optional>

#include "effect/param_table.h"
#include "effect/ui_strings.h"
#include "gradient/gradient.h"
#include "gradient/gradient_callbacks.h"

namespace {

// The two gradient defaults while set-up owns them: a default the host has not accepted
// through a successful add_param is disposed, with its Gradient, when set-up ends.
class GradientDefaults {
  public:
    explicit GradientDefaults(PF_InData* in_data) : in_data_(in_data) {}
    ~GradientDefaults() {
        for (Default* d : {&noise, &lines}) {
            if (d->handle != nullptr && !d->accepted) {
                try {
                    DisposeGradientHandle(in_data_, d->handle);
                } catch (...) {
                    // Nothing more can be given back; set-up already answers an error.
                }
            }
        }
    }
    GradientDefaults(const GradientDefaults&) = delete;
    GradientDefaults& operator=(const GradientDefaults&) = delete;

    struct Default {
        PF_ArbitraryH handle = nullptr;
        bool accepted = false;
    };
    Default noise;
    Default lines;

  private:
    PF_InData* in_data_;
};

PF_Fixed DegreesToFixed(double degrees) {
    return static_cast<PF_Fixed>(std::lround(degrees * 65536.0));
}

// Fills the record's type-specific fields for `row`; the record was cleared before (group
// ends excepted, which keep what the previous parameter left).
void DescribeValue(PF_ParamDef& def, const ParamSpec& row, PF_ArbitraryH gradient_default) {
    switch (row.type) {
        case PF_Param_FLOAT_SLIDER: {
            PF_FloatSliderDef& fs = def.u.fs_d;
            fs.valid_min = static_cast<PF_FpShort>(row.valid_min);
            fs.valid_max = static_cast<PF_FpShort>(row.valid_max);
            fs.slider_min = static_cast<PF_FpShort>(row.slider_min);
            fs.slider_max = static_cast<PF_FpShort>(row.slider_max);
            fs.dephault = static_cast<PF_FpShort>(row.dephault);
            fs.value = fs.dephault;  // the single-precision default, widened
            fs.precision = 1;
            fs.display_flags = row.display == ValueDisplay::percent
                                   ? static_cast<A_short>(PF_ValueDisplayFlag_PERCENT)
                                   : static_cast<A_short>(PF_ValueDisplayFlag_NONE);
            fs.curve_tolerance = 0.05f;
            break;
        }
        case PF_Param_SLIDER: {
            PF_SliderDef& sd = def.u.sd;
            sd.valid_min = static_cast<A_long>(row.valid_min);
            sd.valid_max = static_cast<A_long>(row.valid_max);
            sd.slider_min = static_cast<A_long>(row.slider_min);
            sd.slider_max = static_cast<A_long>(row.slider_max);
            sd.dephault = static_cast<A_long>(row.dephault);
            sd.value = sd.dephault;
            sd.value_str[0] = '\0';
            sd.value_desc[0] = '\0';
            break;
        }
        case PF_Param_ANGLE:
            def.u.ad.value = def.u.ad.dephault = DegreesToFixed(row.dephault);
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = def.u.bd.dephault = static_cast<A_long>(row.dephault);
            def.u.bd.u.nameptr = UiString(row.text_slot);
            break;
        case PF_Param_POPUP:
            def.u.pd.value = 1;
            def.u.pd.dephault = 1;
            def.u.pd.num_choices = row.num_choices;
            def.u.pd.u.namesptr = UiString(row.text_slot);
            break;
        case PF_Param_LAYER:
            def.u.ld.dephault = PF_LayerDefault_NONE;
            break;
        case PF_Param_ARBITRARY_DATA:
            def.ui_flags = PF_PUI_CONTROL | PF_PUI_DONT_ERASE_CONTROL;
            def.ui_width = GradientControlWidth;
            def.ui_height = GradientControlHeight;
            def.u.arb_d.id = static_cast<A_short>(ParamDiskId(ParamIdName(ToId(row.id))));
            def.u.arb_d.pad = 0;
            def.u.arb_d.dephault = gradient_default;
            def.u.arb_d.value = nullptr;
            def.u.arb_d.refconPV = reinterpret_cast<void*>(static_cast<uintptr_t>(GradientRefcon));
            break;
        default:  // group starts and ends have no value
            break;
    }
}

}  // namespace

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // Without the host's callbacks nothing can be declared; refuse rather than crash.
    if (in_data->utils == nullptr || in_data->inter.add_param == nullptr ||
        in_data->inter.register_ui == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    out_data->num_params = 1;  // the input layer

    // Declared in this order so that on every way out the lock goes first, then the
    // defaults the host did not take, then the suites.
    GradientDefaults defaults(in_data);
    std::optional<LockedHandle> noise_lock;
    PF_Err pending = PF_Err_NONE;

    PF_ParamDef def{};
    for (const ParamSpec& row : ParamTable) {
        GradientDefaults::Default* gradient = nullptr;
        if (row.id == MainParams::Gradient) {
            gradient = &defaults.noise;
            pending = NewGradientHandle(in_data, &gradient->handle);
            // A null handle or lock ends set-up here with 4: Get() raises it.
            noise_lock.emplace(suites, gradient->handle);
            Gradient& value = LockedGradient(*noise_lock);
            if (!value.empty()) {
                GradientStop& first = value.begin()->second;  // black at 0, mode and alpha kept
                first.r = first.g = first.b = 0.0f;
            }
        } else if (row.id == MainParams::LinesGradient) {
            gradient = &defaults.lines;
            if (pending == PF_Err_NONE) {
                pending = NewGradientHandle(in_data, &gradient->handle);
            }
        }

        // A group end is added with the record as the previous parameter left it.
        if (row.type != PF_Param_GROUP_END) {
            def = PF_ParamDef{};
        }
        ++out_data->num_params;
        def.param_type = row.type;
        if (row.type != PF_Param_GROUP_END) {
            def.flags = row.flags;
            DescribeValue(def, row, gradient != nullptr ? gradient->handle : nullptr);
            in_data->utils->ansi.strcpy(def.name, UiString(row.name_slot));
        }
        def.uu.id = ParamDiskId(ParamIdName(ToId(row.id)));

        if (const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
            err != PF_Err_NONE) {
            return err;
        }
        if (gradient != nullptr) {
            gradient->accepted = true;
        }
    }

    if (pending == PF_Err_NONE) {
        PF_CustomUIInfo ui{};
        ui.events = PF_CustomEFlag_EFFECT;
        pending = in_data->inter.register_ui(in_data->effect_ref, &ui);
    }
    return pending;
}
