/*
 * Reads every parameter the render needs from the host into a RenderParams in one pass, driven by
 * a table of steps that each pair a parameter id with the field that receives its value.
 * ReadRenderParams checks each record out into paramDefs, then Store converts it according to the
 * field's type: integers, reals (angles converted from fixed point), booleans and gradient
 * handles. For a layer it keeps the record's position, so LayerWorld can later find the host's
 * world inside that record. Records stay checked out until CheckinRenderParams or the destructor
 * returns them. A record of an unexpected type throws A_Err out of ReadRenderParams, and the
 * destructor then checks in what was already read.
 */
#include "effect/render_params.h"

#include <array>
#include <type_traits>
#include <variant>

#include "effect/param_table.h"

namespace {

// A layer parameter keeps its record's position instead of a value.
struct LayerPosition {
    // Wraps the member pointer so layer fields, which are A_long like integer values, get their
    // own variant alternative; unwrapped, Store would read a layer record through IntegerValue,
    // which throws for it.
    A_long RenderParams::*position;
};
using Field = std::variant<A_long RenderParams::*, double RenderParams::*, bool RenderParams::*,
                           GradientHandle RenderParams::*, LayerPosition>;

struct ReadStep {
    MainParams id;
    Field field;
};

// The member pointer's declared type selects the Field alternative, so changing a RenderParams
// field's type changes how its parameter is read, with no edit to the table.
#define KAVEL_READ(name)                      \
    ReadStep {                                \
        MainParams::name, &RenderParams::name \
    }
#define KAVEL_READ_LAYER(name)            \
    ReadStep {                            \
        MainParams::name, LayerPosition { \
            &RenderParams::name           \
        }                                 \
    }

// The read order: a failed checkout leaves everything after it unread, so the switch that
// decides whether anything is drawn comes first, the gradients after every other value and
// the layers last.
const std::array<ReadStep, 72> ReadOrder = {
    KAVEL_READ(NoiseVisible),
    KAVEL_READ(NoiseType),
    KAVEL_READ(NoiseContrast),
    KAVEL_READ(NoiseBrightness),
    KAVEL_READ(OffsetX),
    KAVEL_READ(OffsetY),
    KAVEL_READ(Evolution),
    KAVEL_READ(LoopEvolution),
    KAVEL_READ(Complexity),
    KAVEL_READ(Speed),
    KAVEL_READ(Scale),
    KAVEL_READ(ScaleX),
    KAVEL_READ(ScaleY),
    KAVEL_READ(LinesVisible),
    KAVEL_READ(ColorizeMode),
    KAVEL_READ(NoiseBottomCroppingEnabled),
    KAVEL_READ(NoiseBottomCroppingThreshold),
    KAVEL_READ(NoiseBottomCroppingFeather),
    KAVEL_READ(NoiseTopCroppingEnabled),
    KAVEL_READ(NoiseTopCroppingThreshold),
    KAVEL_READ(NoiseTopCroppingFeather),
    KAVEL_READ(AlphaTreshold),
    KAVEL_READ(Layer1Mult),
    KAVEL_READ(Layer2Mult),
    KAVEL_READ(Layer1LightnessInvert),
    KAVEL_READ(Layer2LightnessInvert),
    KAVEL_READ(Layer1AlphaInvert),
    KAVEL_READ(Layer2AlphaInvert),
    KAVEL_READ(NoiseGradientOffset),
    KAVEL_READ(NoiseGradientScale),
    KAVEL_READ(NoiseGradientScaleBase),
    KAVEL_READ(NoiseGradientLoop),
    KAVEL_READ(GradientRandomizeAmplitude),
    KAVEL_READ(GradientRandomizeFrequency),
    KAVEL_READ(ReflectionScale),
    KAVEL_READ(LinesBlendMode),
    KAVEL_READ(LinesCount),
    KAVEL_READ(LineWidth),
    KAVEL_READ(LinesLoop),
    KAVEL_READ(LinesOffset),
    KAVEL_READ(LinesBottomCroppingEnabled),
    KAVEL_READ(LinesBottomCroppingThreshold),
    KAVEL_READ(LinesBottomCroppingFeather),
    KAVEL_READ(LinesTopCroppingEnabled),
    KAVEL_READ(LinesTopCroppingThreshold),
    KAVEL_READ(LinesTopCroppingFeather),
    KAVEL_READ(LinesGradientOffset),
    KAVEL_READ(LinesGradientScale),
    KAVEL_READ(LinesGradientScaleBase),
    KAVEL_READ(LinesGradientLoop),
    KAVEL_READ(LinesAlpha),
    KAVEL_READ(LinesAlphaNoiseType),
    KAVEL_READ(LinesAlphaThreshold),
    KAVEL_READ(LinesAlphaNoiseOffsetX),
    KAVEL_READ(LinesAlphaNoiseOffsetY),
    KAVEL_READ(LinesAlphaNoiseEvolution),
    KAVEL_READ(LinesAlphaNoiseLoopEvolution),
    KAVEL_READ(LinesAlphaNoiseComplexity),
    KAVEL_READ(LinesAlphaNoiseSpeed),
    KAVEL_READ(LinesAlphaNoiseScale),
    KAVEL_READ(LinesAlphaNoiseScaleX),
    KAVEL_READ(LinesAlphaNoiseScaleY),
    KAVEL_READ(LinesRandomize),
    KAVEL_READ(WidthRandomize),
    KAVEL_READ(GradientRandomize),
    KAVEL_READ(AlphaRandomize),
    KAVEL_READ(Seed),
    KAVEL_READ(Gradient),
    KAVEL_READ(LinesGradient),
    KAVEL_READ_LAYER(Layer1),
    KAVEL_READ_LAYER(Layer2),
    KAVEL_READ_LAYER(Layer3),
};

#undef KAVEL_READ
#undef KAVEL_READ_LAYER

// Angles are degrees in 16.16 fixed point; the sign is kept and nothing is wrapped.
constexpr double AngleToDegrees(PF_Fixed value) {
    // For example 2949120 (45 × 65536) gives 45.0, and -32768 gives -0.5.
    return static_cast<double>(value) * (1.0 / 65536.0);
}

// An integer value: popup, slider or checkbox.
A_long IntegerValue(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_POPUP:
            return def.u.pd.value;
        case PF_Param_SLIDER:
            return def.u.sd.value;
        case PF_Param_CHECKBOX:
            return def.u.bd.value;
        default:
            throw A_Err{PF_Err_UNRECOGNIZED_PARAM_TYPE};
    }
}

// A checkbox read here turns its integer value into a double, which is how double fields such as
// NoiseVisible and LinesVisible get their state.
double RealValue(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            return def.u.fs_d.value;
        case PF_Param_ANGLE:
            return AngleToDegrees(def.u.ad.value);
        case PF_Param_CHECKBOX:
            return def.u.bd.value;
        default:
            throw A_Err{PF_Err_UNRECOGNIZED_PARAM_TYPE};
    }
}

// The record as the host filled it carries its own type; the table's type is what set-up
// declared, and a host that hands back another type is refused rather than misread.
void Store(RenderParams& params, const ReadStep& step, const PF_ParamDef& def, A_long position) {
    // This check runs before any field is written, so a refused record leaves its field unchanged;
    // the record itself is already in paramDefs and is checked in with the rest.
    if (def.param_type != ParamSpecOf(step.id).type) {
        throw A_Err{PF_Err_UNRECOGNIZED_PARAM_TYPE};
    }
    std::visit(
        [&](auto field) {
            using F = decltype(field);
            if constexpr (std::is_same_v<F, LayerPosition>) {
                // Only the position is kept, so LayerWorld reaches the world inside the record
                // that is still checked out in paramDefs.
                params.*field.position = position;
            } else if constexpr (std::is_same_v<F, A_long RenderParams::*>) {
                params.*field = IntegerValue(def);
            } else if constexpr (std::is_same_v<F, double RenderParams::*>) {
                params.*field = RealValue(def);
            } else if constexpr (std::is_same_v<F, bool RenderParams::*>) {
                // One byte: the low byte of the checkbox value.
                params.*field = static_cast<A_u_char>(IntegerValue(def)) != 0;
            } else {
                // The only alternative left is GradientHandle, which takes the arbitrary-data
                // record's value.
                params.*field = def.u.arb_d.value;
            }
        },
        step.field);
}

}  // namespace

// Makes no host call when nothing is out or there is no in-data; a check-in error cannot leave a
// destructor and is dropped.
RenderParams::~RenderParams() {
    if (!paramDefs.empty() && inData != nullptr) {
        (void)CheckinRenderParams(inData);
    }
}

PF_Err RenderParams::ReadRenderParams() {
    // These are reset before anything can fail, so a layer whose step is never reached stays -1
    // and LayerWorld answers null for it; left at 0, it would point at the first record,
    // NoiseVisible's.
    Layer1 = Layer2 = Layer3 = -1;
    if (inData == nullptr || inData->inter.checkout_param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    for (const ReadStep& step : ReadOrder) {
        const PF_ParamIndex index = ParamIndex(ParamIdName(ToId(step.id)));
        // The record is appended before the checkout, so its position for Store is known and the
        // record of a failed checkout is kept with the others.
        PF_ParamDef& def = paramDefs.emplace_back();
        const PF_Err err =
            inData->inter.checkout_param(inData->effect_ref, index, inData->current_time,
                                         inData->time_step, inData->time_scale, &def);
        if (err != PF_Err_NONE) {
            return err;
        }
        // size() - 1 is the record just appended: the first step stores 0, and Layer1's step
        // stores 69.
        Store(*this, step, def, static_cast<A_long>(paramDefs.size()) - 1);
    }
    return PF_Err_NONE;
}

PF_LayerDef* RenderParams::LayerWorld(MainParams layer) {
    A_long position = -1;
    switch (layer) {
        case MainParams::Layer1:
            position = Layer1;
            break;
        case MainParams::Layer2:
            position = Layer2;
            break;
        case MainParams::Layer3:
            position = Layer3;
            break;
        default:
            return nullptr;
    }
    // This catches -1 and, once check-in has cleared paramDefs, every position, so a call after
    // check-in answers null.
    if (position < 0 || static_cast<size_t>(position) >= paramDefs.size()) {
        return nullptr;
    }
    PF_LayerDef& world = paramDefs[static_cast<size_t>(position)].u.ld;
    // The host leaves the pixels null when the parameter is set to no layer.
    return world.data != nullptr ? &world : nullptr;
}

PF_Err RenderParams::CheckinRenderParams(PF_InData* in_data) {
    if (paramDefs.empty()) {
        return PF_Err_NONE;
    }
    if (in_data == nullptr || in_data->inter.checkin_param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;  // the records stay for a later check-in
    }
    PF_Err first = PF_Err_NONE;
    for (PF_ParamDef& def : paramDefs) {
        const PF_Err err = in_data->inter.checkin_param(in_data->effect_ref, &def);
        // Keeps the first non-zero error while every record is still returned: answers NONE, X, Y
        // give X.
        if (first == PF_Err_NONE) {
            first = err;
        }
    }
    // Cleared even after errors, so the destructor and any later call make no second host call.
    paramDefs.clear();
    return first;
}
