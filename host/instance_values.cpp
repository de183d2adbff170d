// The instance's values: set by type or from text, read at a time, keyframes.
#include "host/instance.h"

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "host/param_record.h"
#include "host/param_text.h"

namespace host {

// ---- Values --------------------------------------------------------------------------------

void Instance::DisposeValue(Param& param, ParamValue& value) {
    // The handle is nulled even when there is no arb to dispose it, so disposing the same value
    // again does nothing.
    if (value.gradient != nullptr && param.arb != nullptr) {
        param.arb->Dispose(value.gradient);
    }
    value.gradient = nullptr;
}

// The default handle belongs to the definition, not to the value, so callers may pass the result
// to callbacks but must never dispose it.
PF_ArbitraryH Instance::GradientOf(const Param& param, const ParamValue& value) const {
    return value.gradient != nullptr ? value.gradient : param.def.u.arb_d.dephault;
}

// Takes ownership of value: on every throw it disposes the gradient first, so callers need no
// cleanup. With a time, a keyframe at exactly that time is replaced and its old gradient disposed;
// without one, every keyframe and the old constant are disposed and the map emptied, so the new
// value holds at all times.
void Instance::Assign(Param& param, ParamValue value, std::optional<double> at) {
    if (at.has_value()) {
        if ((param.def.flags & PF_ParamFlag_CANNOT_TIME_VARY) != 0 ||
            param.def.param_type == PF_Param_LAYER) {
            DisposeValue(param, value);
            throw std::invalid_argument(std::string("\"") + param.def.name +
                                        "\" cannot vary in time");
        }
        if (!std::isfinite(*at)) {
            DisposeValue(param, value);
            throw std::invalid_argument("a keyframe needs a finite time");
        }
        auto [slot, inserted] = param.keys.try_emplace(*at);
        if (!inserted) {
            DisposeValue(param, slot->second);
        }
        slot->second = std::move(value);
        return;
    }
    for (auto& [time, key] : param.keys) {
        DisposeValue(param, key);
    }
    param.keys.clear();
    DisposeValue(param, param.value);
    param.value = std::move(value);
}

// Checks a number in record units and returns it wrapped in a value with no gradient or layer.
// Ranges are the sliders' valid_min to valid_max, 0 to 1 for checkboxes, 1 to num_choices for
// popups, and the 16.16 range for angles, which the message shows as -32768 to 32767 degrees
// through shown. Only float sliders take fractions: 2.5 for a slider is refused before the range
// check.
ParamValue Instance::ValidNumber(const Param& param, double number) const {
    const std::string name = std::string("\"") + param.def.name + "\"";
    if (!std::isfinite(number)) {
        throw std::invalid_argument(name + " needs a finite number");
    }
    const PF_ParamDef& def = param.def;
    double low = 0, high = 0;
    bool whole = true;
    double shown = 1;  // what one unit of the record is in the unit people type
    std::string unit;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            low = def.u.fs_d.valid_min;
            high = def.u.fs_d.valid_max;
            whole = false;
            break;
        case PF_Param_SLIDER:
            low = def.u.sd.valid_min;
            high = def.u.sd.valid_max;
            break;
        case PF_Param_ANGLE:  // 16.16 fixed degrees
            low = -32768.0 * 65536.0;
            high = 32767.0 * 65536.0;
            shown = 1 / 65536.0;
            unit = " degrees";
            break;
        case PF_Param_CHECKBOX:
            high = 1;
            break;
        case PF_Param_POPUP:
            low = 1;
            high = def.u.pd.num_choices;
            break;
        default:
            throw std::invalid_argument(name + " takes no number");
    }
    if (whole && number != std::floor(number)) {
        throw std::invalid_argument(name + " takes a whole number");
    }
    if (number < low || number > high) {
        throw std::invalid_argument(name + " takes values from " + FormatNumber(low * shown) +
                                    " to " + FormatNumber(high * shown) + unit);
    }
    ParamValue value;
    value.number = number;
    return value;
}

// Only sliders are taken here; angles, checkboxes and popups have their own setters because their
// record units differ from what is typed.
void Instance::SetNumber(const std::string& key, double value, std::optional<double> at) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_FLOAT_SLIDER && p.def.param_type != PF_Param_SLIDER) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no slider");
    }
    Assign(p, ValidNumber(p, value), at);
}

void Instance::SetAngle(const std::string& key, double degrees, std::optional<double> at) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_ANGLE) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no angle");
    }
    // 90 degrees becomes 90 × 65536 = 5898240 in the record; a non-finite input skips rounding and
    // is then rejected by ValidNumber's finiteness check.
    const double fixed = std::isfinite(degrees) ? std::round(degrees * 65536.0) : degrees;
    Assign(p, ValidNumber(p, fixed), at);
}

void Instance::SetCheckbox(const std::string& key, bool on, std::optional<double> at) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_CHECKBOX) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no checkbox");
    }
    Assign(p, ValidNumber(p, on ? 1 : 0), at);
}

// Popups take no time, so their value is always the constant one.
void Instance::SetPopup(const std::string& key, A_long choice) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_POPUP) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no popup");
    }
    Assign(p, ValidNumber(p, choice), std::nullopt);
}

// Choices are 1-based and the first matching name wins: for {"Low","High"}, "High" gives 2. The
// nested call locks again, which the recursive mutex allows, and repeats the type check.
void Instance::SetPopup(const std::string& key, const std::string& choice) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    for (size_t i = 0; i < p.choices.size(); ++i) {
        if (p.choices[i] == choice) {
            SetPopup(key, static_cast<A_long>(i + 1));
            return;
        }
    }
    throw std::invalid_argument(std::string("\"") + p.def.name + "\" has no choice \"" + choice +
                                "\"");
}

void Instance::SetLayer(const std::string& key, std::shared_ptr<PF_EffectWorld> world) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_LAYER) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no layer");
    }
    ParamValue value;
    value.layer = std::move(world);
    Assign(p, std::move(value), std::nullopt);
}

// record is read before world is moved into the aliasing constructor; the resulting pointer shares
// ownership of the RenderWorld while pointing at its record.
void Instance::SetLayer(const std::string& key, std::shared_ptr<RenderWorld> world) {
    // The record points into the world, which the pointer keeps alive.
    PF_EffectWorld* record = world != nullptr ? world->World() : nullptr;
    SetLayer(key, std::shared_ptr<PF_EffectWorld>(std::move(world), record));
}

// Layers never have keyframes, so the constant value is the only one.
std::shared_ptr<PF_EffectWorld> Instance::Layer(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    const Param& p = At(index);
    if (p.def.param_type != PF_Param_LAYER) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no layer");
    }
    return p.value.layer;
}

void Instance::SetGradient(const std::string& key, const std::string& text,
                           std::optional<double> at) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.arb == nullptr) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no gradient");
    }
    ParamValue value;
    // Whatever Scan makes is owned by this call: on failure it is disposed before the throw, and
    // on success Assign takes it.
    const PF_Err err =
        p.arb->Scan(text.c_str(), static_cast<A_u_long>(text.size()), &value.gradient);
    if (err != PF_Err_NONE || value.gradient == nullptr) {
        DisposeValue(p, value);
        throw std::invalid_argument(
            EffectError("\"" + text + "\" is no gradient text", err).what());
    }
    Assign(p, std::move(value), at);
}

// Parses by the parameter's type and hands off to the typed setter, which looks the key up again
// and applies its own checks under the recursive lock. Popups and layers refuse a time before any
// parsing, so bad text given with a time reports the time.
void Instance::SetFromText(const std::string& key, const std::string& text,
                           std::optional<double> at) {
    std::lock_guard lock(mutex_);
    const PF_ParamIndex index = IndexOf(key);
    const Param& p = At(index);
    switch (p.def.param_type) {
        case PF_Param_FLOAT_SLIDER:
        case PF_Param_SLIDER:
            SetNumber(key, ParseNumber(text, p.def.name), at);
            return;
        case PF_Param_ANGLE:
            SetAngle(key, ParseNumber(text, p.def.name), at);
            return;
        case PF_Param_CHECKBOX:
            SetCheckbox(key, ParseSwitch(text, p.def.name), at);
            return;
        case PF_Param_POPUP:
            if (at.has_value()) {
                throw std::invalid_argument(std::string("\"") + p.def.name +
                                            "\" cannot vary in time");
            }
            // Text that parses as a whole number picks a choice by position before any name is
            // tried.
            if (const auto number = ParseWholeNumber(text)) {
                SetPopup(key, *number);
            } else {
                SetPopup(key, text);
            }
            return;
        case PF_Param_LAYER:
            if (at.has_value()) {
                throw std::invalid_argument(std::string("\"") + p.def.name +
                                            "\" cannot vary in time");
            }
            SetLayer(key, ParseLayer(text));
            return;
        case PF_Param_ARBITRARY_DATA:
            SetGradient(key, text, at);
            return;
        default:
            throw std::invalid_argument(std::string("parameter ") + std::to_string(index) +
                                        " has no value");
    }
}

// Returns a value that borrows the parameter's stored gradient handle; only a handle in *made is
// new and owned by the caller. Before the first keyframe the first key holds, after the last the
// last holds, and at a key's exact time that key is used.
PF_Err Instance::ValueAt(const Param& param, double seconds, ParamValue& value,
                         PF_ArbitraryH* made) const {
    *made = nullptr;
    if (param.keys.empty()) {
        value = param.value;
        return PF_Err_NONE;
    }
    // upper_bound finds the first key strictly after seconds: with keys at 1 and 3, 0.5 lands on
    // begin, 3 or later on end or an exact match, and 2 between them.
    const auto after = param.keys.upper_bound(seconds);
    if (after == param.keys.begin()) {
        value = after->second;
        return PF_Err_NONE;
    }
    const auto before = std::prev(after);
    if (after == param.keys.end() || before->first == seconds) {
        value = before->second;
        return PF_Err_NONE;
    }
    // For keys at 1 and 3 and seconds 2, t = (2 − 1) / (3 − 1) = 0.5.
    const double t = (seconds - before->first) / (after->first - before->first);
    // Checkboxes and parameters flagged not to interpolate keep the earlier key's value until the
    // next key.
    const bool holds = (param.def.flags & PF_ParamFlag_CANNOT_INTERP) != 0 ||
                       param.def.param_type == PF_Param_CHECKBOX;
    if (holds) {
        value = before->second;
        return PF_Err_NONE;
    }
    if (param.def.param_type == PF_Param_ARBITRARY_DATA) {
        // On failure the partial result is disposed so the caller never has to; value.gradient is
        // then null and the error is returned.
        const PF_Err err = param.arb->Interpolate(GradientOf(param, before->second),
                                                  GradientOf(param, after->second), t, made);
        if (err != PF_Err_NONE && *made != nullptr) {
            param.arb->Dispose(*made);
            *made = nullptr;
        }
        value.gradient = *made;
        return err;
    }
    // Numbers interpolate linearly and all but float sliders round to whole record units: a slider
    // going from 10 to 15 at t 0.5 gives 12.5, rounded away from zero to 13; angles round to
    // 1/65536 degree.
    const double a = before->second.number;
    const double b = after->second.number;
    value.number = a + (b - a) * t;
    if (param.def.param_type != PF_Param_FLOAT_SLIDER) {
        value.number = std::round(value.number);
    }
    return PF_Err_NONE;
}

std::string Instance::ValueText(PF_ParamIndex index, double seconds) const {
    std::lock_guard lock(mutex_);
    const Param& p = At(index);
    ParamValue value;
    PF_ArbitraryH made = nullptr;
    if (const PF_Err err = ValueAt(p, seconds, value, &made); err != PF_Err_NONE) {
        throw EffectError(std::string("cannot interpolate \"") + p.def.name + "\"", err);
    }
    std::string text;
    switch (p.def.param_type) {
        case PF_Param_ANGLE:
            text = FormatNumber(value.number / 65536.0);
            break;
        case PF_Param_CHECKBOX:
            text = value.number != 0 ? "on" : "off";
            break;
        case PF_Param_POPUP: {
            // Popup 2 with choices {"Low","High"} prints "2 (High)"; a number with no matching
            // choice prints alone.
            const auto choice = static_cast<size_t>(value.number);
            text = FormatNumber(value.number);
            if (choice >= 1 && choice <= p.choices.size()) {
                text += " (" + p.choices[choice - 1] + ")";
            }
            break;
        }
        case PF_Param_LAYER:
            text = LayerText(value.layer.get());
            break;
        case PF_Param_ARBITRARY_DATA: {
            // An interpolated gradient is printed and then disposed before any error is thrown; a
            // value with neither its own gradient nor a default prints "(no value)".
            const PF_ArbitraryH handle = made != nullptr ? made : GradientOf(p, value);
            const PF_Err err = handle == nullptr ? PF_Err_NONE : p.arb->PrintToText(handle, text);
            if (made != nullptr) {
                p.arb->Dispose(made);
            }
            if (handle == nullptr) {
                text = "(no value)";
            } else if (err != PF_Err_NONE) {
                throw EffectError(std::string("cannot print \"") + p.def.name + "\"", err);
            }
            break;
        }
        // Group markers hold no value and give empty text.
        case PF_Param_GROUP_START:
        case PF_Param_GROUP_END:
            break;
        default:
            text = FormatNumber(value.number);
            break;
    }
    return text;
}

// Ascending, as the keys map orders them; empty for a parameter that has only a constant value.
std::vector<double> Instance::KeyTimes(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    std::vector<double> times;
    for (const auto& [time, key] : At(index).keys) {
        times.push_back(time);
    }
    return times;
}

}  // namespace host
