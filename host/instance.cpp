#include "host/instance.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "effect/param_ids.h"
#include "host/param_text.h"

namespace host {
namespace {

// Instances by the effect_ref their Host hands out, for the callbacks.
std::mutex registry_mutex;
std::map<PF_ProgPtr, Instance*>& Registry() {
    static std::map<PF_ProgPtr, Instance*> instances;
    return instances;
}

template <class F>
PF_Err WithInstance(PF_ProgPtr effect_ref, F&& call) {
    Instance* instance = nullptr;
    {
        std::lock_guard lock(registry_mutex);
        const auto found = Registry().find(effect_ref);
        if (found == Registry().end()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        instance = found->second;
    }
    return call(*instance);
}

// The k-th call since the faults were set fails.
bool Due(size_t& countdown) {
    if (countdown == 0) {
        return false;
    }
    return --countdown == 0;
}

std::vector<std::string> SplitChoices(const A_char* names) {
    std::vector<std::string> choices;
    if (names == nullptr) {
        return choices;
    }
    std::string current;
    for (const A_char* c = names; *c != '\0'; ++c) {
        if (*c == '|') {
            choices.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    choices.push_back(current);
    return choices;
}

std::runtime_error EffectError(const std::string& what, PF_Err err) {
    return std::runtime_error(what + " (effect answered " + std::to_string(err) + ")");
}

// The value a record holds, as ParamValue::number keeps it.
double NumberOf(const PF_ParamDef& def) {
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

bool HasValue(PF_ParamType type) {
    return type != PF_Param_GROUP_START && type != PF_Param_GROUP_END;
}

}  // namespace

Instance::Instance(Host& host) : host_(host) {
    {
        std::lock_guard lock(registry_mutex);
        Registry()[static_cast<PF_ProgPtr>(&host_)] = this;
    }
    PF_InteractCallbacks& inter = host_.Interact();
    inter.add_param = &AddParamCallback;
    inter.register_ui = &RegisterUiCallback;
    inter.checkout_param = &CheckoutCallback;
    inter.checkin_param = &CheckinCallback;
}

Instance::~Instance() {
    Clear();
    PF_InteractCallbacks& inter = host_.Interact();
    inter.add_param = nullptr;
    inter.register_ui = nullptr;
    inter.checkout_param = nullptr;
    inter.checkin_param = nullptr;
    std::lock_guard lock(registry_mutex);
    Registry().erase(static_cast<PF_ProgPtr>(&host_));
}

// ---- Callbacks -----------------------------------------------------------------------------

PF_Err Instance::AddParamCallback(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    return WithInstance(effect_ref, [&](Instance& i) { return i.AddParam(index, def); });
}

PF_Err Instance::RegisterUiCallback(PF_ProgPtr effect_ref, PF_CustomUIInfo* info) {
    return WithInstance(effect_ref, [&](Instance& i) { return i.RegisterUi(info); });
}

PF_Err Instance::CheckoutCallback(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                                  A_long /*time_step*/, A_u_long time_scale, PF_ParamDef* param) {
    return WithInstance(effect_ref, [&](Instance& i) {
        return i.CheckoutParam(index, what_time, time_scale, param);
    });
}

PF_Err Instance::CheckinCallback(PF_ProgPtr effect_ref, PF_ParamDef* param) {
    return WithInstance(effect_ref, [&](Instance& i) { return i.CheckinParam(param); });
}

PF_Err Instance::AddParam(PF_ParamIndex index, const PF_ParamDef* def) {
    std::lock_guard lock(mutex_);
    ++add_calls_;
    calls_.push_back(ParamCall::add_param);
    if (Due(faults_.add_param_at)) {
        return faults_.add_param_error;
    }
    if (def == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Parameters are appended: -1, or the next index.
    if (index != -1 && index != Count() + 1) {
        return PF_Err_INVALID_INDEX;
    }
    if (std::memchr(def->name, '\0', sizeof def->name) == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;  // the name does not fit its field
    }
    if (def->param_type == PF_Param_GROUP_END && open_groups_ == 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    for (const Param& other : params_) {
        if (other.def.uu.id == def->uu.id) {
            return PF_Err_BAD_CALLBACK_PARAM;  // disk ids key stored values: they must differ
        }
    }
    Param param;
    param.def = *def;
    if (def->param_type == PF_Param_POPUP) {
        param.choices = SplitChoices(def->u.pd.u.namesptr);
        if (static_cast<size_t>(def->u.pd.num_choices) != param.choices.size()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    if (def->param_type == PF_Param_GROUP_END) {
        --open_groups_;
    }
    param.depth = open_groups_;
    if (def->param_type == PF_Param_GROUP_START) {
        ++open_groups_;
    }
    if (def->param_type == PF_Param_ARBITRARY_DATA) {
        // From here on the default handle is the host's.
        param.arb = std::make_unique<ArbitraryData>(host_, def->u.arb_d.refconPV);
    }
    param.value.number = NumberOf(param.def);
    params_.push_back(std::move(param));
    return PF_Err_NONE;
}

PF_Err Instance::RegisterUi(const PF_CustomUIInfo* info) {
    std::lock_guard lock(mutex_);
    ++register_calls_;
    calls_.push_back(ParamCall::register_ui);
    if (Due(faults_.register_ui_at)) {
        return faults_.register_ui_error;
    }
    if (info == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    ui_ = *info;
    return PF_Err_NONE;
}

PF_Err Instance::CheckoutParam(PF_ParamIndex index, A_long what_time, A_u_long time_scale,
                               PF_ParamDef* param) {
    std::lock_guard lock(mutex_);
    ++counts_.checkout_calls;
    if (param == nullptr) {
        ++counts_.misuses;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (checked_out_.count(param) != 0) {
        ++counts_.misuses;  // the record is still out
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A record whose checkout failed may still be checked in.
    const auto fail = [&](PF_Err err) {
        failed_checkouts_.insert(param);
        return err;
    };
    if (Due(faults_.checkout_at)) {
        return fail(faults_.checkout_error);
    }
    if (index < 1 || index > Count()) {
        return fail(PF_Err_INVALID_INDEX);
    }
    if (time_scale == 0) {
        return fail(PF_Err_BAD_CALLBACK_PARAM);
    }
    Param& p = At(index);
    ParamValue value;
    PF_ArbitraryH made = nullptr;
    if (const PF_Err err = ValueAt(p, static_cast<double>(what_time) / time_scale, value, &made);
        err != PF_Err_NONE) {
        return fail(err);
    }
    *param = p.def;
    switch (p.def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            param->u.fs_d.value = value.number;
            break;
        case PF_Param_SLIDER:
            param->u.sd.value = static_cast<A_long>(value.number);
            break;
        case PF_Param_ANGLE:
            param->u.ad.value = static_cast<PF_Fixed>(value.number);
            break;
        case PF_Param_CHECKBOX:
            param->u.bd.value = static_cast<A_long>(value.number);
            break;
        case PF_Param_POPUP:
            param->u.pd.value = static_cast<A_long>(value.number);
            break;
        case PF_Param_LAYER: {
            const A_long dephault = p.def.u.ld.dephault;
            param->u.ld = value.layer != nullptr ? *value.layer : PF_LayerDef{};
            param->u.ld.dephault = dephault;
            break;
        }
        case PF_Param_ARBITRARY_DATA:
            param->u.arb_d.value = GradientOf(p, value);
            break;
        default:
            break;
    }
    checked_out_[param] = Checkout{index, made};
    ++counts_.checkouts;
    return PF_Err_NONE;
}

PF_Err Instance::CheckinParam(PF_ParamDef* param) {
    std::lock_guard lock(mutex_);
    ++counts_.checkin_calls;
    const bool fails = Due(faults_.checkin_at);
    if (const auto out = checked_out_.find(param); out != checked_out_.end()) {
        if (out->second.interpolated != nullptr) {
            At(out->second.index).arb->Dispose(out->second.interpolated);
        }
        checked_out_.erase(out);
        ++counts_.checkins;
    } else if (failed_checkouts_.erase(param) == 0) {
        ++counts_.misuses;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return fails ? faults_.checkin_error : PF_Err_NONE;
}

// ---- Set-up --------------------------------------------------------------------------------

PF_Err Instance::Setup() {
    Clear();
    const PF_Err err = host_.Command(PF_Cmd_PARAMS_SETUP);
    std::lock_guard lock(mutex_);
    num_params_ = host_.LastOut().num_params;
    return err;
}

void Instance::Clear() {
    std::lock_guard lock(mutex_);
    for (Param& p : params_) {
        DisposeValue(p, p.value);
        for (auto& [time, key] : p.keys) {
            DisposeValue(p, key);
        }
        if (p.arb != nullptr && p.def.u.arb_d.dephault != nullptr) {
            p.arb->Dispose(p.def.u.arb_d.dephault);
        }
    }
    params_.clear();
    calls_.clear();
    ui_.reset();
    open_groups_ = 0;
    num_params_ = 0;
    add_calls_ = register_calls_ = 0;
}

PF_ParamIndex Instance::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<PF_ParamIndex>(params_.size());
}

const Instance::Param& Instance::At(PF_ParamIndex index) const {
    if (index < 1 || static_cast<size_t>(index) > params_.size()) {
        throw std::out_of_range("no parameter at index " + std::to_string(index));
    }
    return params_[static_cast<size_t>(index) - 1];
}

Instance::Param& Instance::At(PF_ParamIndex index) {
    return const_cast<Param&>(std::as_const(*this).At(index));
}

const PF_ParamDef& Instance::Def(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    return At(index).def;
}

int Instance::Depth(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    return At(index).depth;
}

const std::vector<std::string>& Instance::Choices(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    return At(index).choices;
}

PF_ParamIndex Instance::IndexOf(const std::string& key) const {
    std::lock_guard lock(mutex_);
    A_long disk_id = 0;
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos &&
        key.size() < 10) {
        disk_id = std::stoi(key);
    } else {
        try {
            disk_id = ParamDiskId(key);
        } catch (const std::runtime_error&) {
            disk_id = 0;
        }
    }
    PF_ParamIndex by_name = 0;
    size_t names = 0;
    for (size_t i = 0; i < params_.size(); ++i) {
        const PF_ParamDef& def = params_[i].def;
        if (disk_id != 0 && def.uu.id == disk_id) {
            return static_cast<PF_ParamIndex>(i + 1);
        }
        if (HasValue(def.param_type) && key == def.name) {
            by_name = static_cast<PF_ParamIndex>(i + 1);
            ++names;
        }
    }
    if (names == 1) {
        return by_name;
    }
    if (names > 1) {
        throw std::invalid_argument("\"" + key +
                                    "\" names several parameters; use its id name or disk id");
    }
    throw std::invalid_argument("no parameter \"" + key + "\"");
}

// ---- Values --------------------------------------------------------------------------------

void Instance::DisposeValue(Param& param, ParamValue& value) {
    if (value.gradient != nullptr && param.arb != nullptr) {
        param.arb->Dispose(value.gradient);
    }
    value.gradient = nullptr;
}

PF_ArbitraryH Instance::GradientOf(const Param& param, const ParamValue& value) const {
    return value.gradient != nullptr ? value.gradient : param.def.u.arb_d.dephault;
}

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

ParamValue Instance::ValidNumber(const Param& param, double number) const {
    const std::string name = std::string("\"") + param.def.name + "\"";
    if (!std::isfinite(number)) {
        throw std::invalid_argument(name + " needs a finite number");
    }
    const PF_ParamDef& def = param.def;
    double low = 0, high = 0;
    bool whole = true;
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
        throw std::invalid_argument(name + " takes values from " + FormatNumber(low) + " to " +
                                    FormatNumber(high));
    }
    ParamValue value;
    value.number = number;
    return value;
}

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

void Instance::SetPopup(const std::string& key, A_long choice) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.def.param_type != PF_Param_POPUP) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no popup");
    }
    Assign(p, ValidNumber(p, choice), std::nullopt);
}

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

void Instance::SetLayer(const std::string& key, std::shared_ptr<RenderWorld> world) {
    // The record points into the world, which the pointer keeps alive.
    PF_EffectWorld* record = world != nullptr ? world->World() : nullptr;
    SetLayer(key, std::shared_ptr<PF_EffectWorld>(std::move(world), record));
}

void Instance::SetGradient(const std::string& key, const std::string& text,
                           std::optional<double> at) {
    std::lock_guard lock(mutex_);
    Param& p = At(IndexOf(key));
    if (p.arb == nullptr) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" is no gradient");
    }
    ParamValue value;
    const PF_Err err =
        p.arb->Scan(text.c_str(), static_cast<A_u_long>(text.size()), &value.gradient);
    if (err != PF_Err_NONE || value.gradient == nullptr) {
        DisposeValue(p, value);
        throw std::invalid_argument(
            EffectError("\"" + text + "\" is no gradient text", err).what());
    }
    Assign(p, std::move(value), at);
}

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

PF_Err Instance::ValueAt(const Param& param, double seconds, ParamValue& value,
                         PF_ArbitraryH* made) const {
    *made = nullptr;
    if (param.keys.empty()) {
        value = param.value;
        return PF_Err_NONE;
    }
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
    const double t = (seconds - before->first) / (after->first - before->first);
    const bool holds = (param.def.flags & PF_ParamFlag_CANNOT_INTERP) != 0 ||
                       param.def.param_type == PF_Param_CHECKBOX;
    if (holds) {
        value = before->second;
        return PF_Err_NONE;
    }
    if (param.def.param_type == PF_Param_ARBITRARY_DATA) {
        const PF_Err err = param.arb->Interpolate(GradientOf(param, before->second),
                                                  GradientOf(param, after->second), t, made);
        if (err != PF_Err_NONE && *made != nullptr) {
            param.arb->Dispose(*made);
            *made = nullptr;
        }
        value.gradient = *made;
        return err;
    }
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
        case PF_Param_GROUP_START:
        case PF_Param_GROUP_END:
            break;
        default:
            text = FormatNumber(value.number);
            break;
    }
    return text;
}

std::vector<double> Instance::KeyTimes(PF_ParamIndex index) const {
    std::lock_guard lock(mutex_);
    std::vector<double> times;
    for (const auto& [time, key] : At(index).keys) {
        times.push_back(time);
    }
    return times;
}

// ---- Stored values -------------------------------------------------------------------------

std::vector<StoredParam> Instance::StoredValues() const {
    std::lock_guard lock(mutex_);
    std::vector<StoredParam> stored;
    for (const Param& p : params_) {
        const PF_ParamType type = p.def.param_type;
        if (!HasValue(type) || type == PF_Param_LAYER) {
            continue;  // a project keeps layers by reference, not their pixels
        }
        const auto store = [&](const ParamValue& value) {
            StoredValue s;
            s.number = value.number;
            if (p.arb != nullptr) {
                const PF_ArbitraryH handle = GradientOf(p, value);
                if (handle == nullptr) {
                    throw std::runtime_error(std::string("\"") + p.def.name + "\" has no value");
                }
                if (const PF_Err err = p.arb->FlattenToBytes(handle, s.flat); err != PF_Err_NONE) {
                    throw EffectError(std::string("cannot flatten \"") + p.def.name + "\"", err);
                }
            }
            return s;
        };
        StoredParam entry;
        entry.disk_id = p.def.uu.id;
        entry.type = type;
        if (p.keys.empty()) {
            entry.value = store(p.value);
        }
        for (const auto& [time, key] : p.keys) {
            entry.keys.emplace_back(time, store(key));
        }
        stored.push_back(std::move(entry));
    }
    return stored;
}

void Instance::RestoreValues(const std::vector<StoredParam>& stored) {
    std::lock_guard lock(mutex_);
    struct Staged {
        Param* param;
        ParamValue value;
        std::map<double, ParamValue> keys;
    };
    std::vector<Staged> staged;
    // Gradients made while staging are disposed if anything fails.
    const auto discard = [&] {
        for (Staged& s : staged) {
            DisposeValue(*s.param, s.value);
            for (auto& [time, key] : s.keys) {
                DisposeValue(*s.param, key);
            }
        }
    };
    try {
        std::set<A_long> seen;
        for (const StoredParam& entry : stored) {
            const std::string which = "disk id " + std::to_string(entry.disk_id);
            if (!seen.insert(entry.disk_id).second) {
                throw std::invalid_argument(which + " is stored twice");
            }
            Param* param = nullptr;
            for (Param& p : params_) {
                if (p.def.uu.id == entry.disk_id && HasValue(p.def.param_type)) {
                    param = &p;
                }
            }
            if (param == nullptr) {
                throw std::invalid_argument(which + " is no parameter of the effect");
            }
            if (param->def.param_type != entry.type || entry.type == PF_Param_LAYER) {
                throw std::invalid_argument(which + " (\"" + param->def.name + "\") is stored as " +
                                            ParamTypeName(entry.type) + " but is a " +
                                            ParamTypeName(param->def.param_type));
            }
            if (!entry.keys.empty() && ((param->def.flags & PF_ParamFlag_CANNOT_TIME_VARY) != 0)) {
                throw std::invalid_argument(which + " (\"" + param->def.name +
                                            "\") cannot vary in time");
            }
            staged.push_back(Staged{param, {}, {}});
            Staged& s = staged.back();
            const auto make = [&](const StoredValue& v) {
                if (param->arb == nullptr) {
                    return ValidNumber(*param, v.number);
                }
                ParamValue value;
                const PF_Err err = param->arb->Unflatten(
                    v.flat.data(), static_cast<A_u_long>(v.flat.size()), &value.gradient);
                if (err != PF_Err_NONE || value.gradient == nullptr) {
                    DisposeValue(*param, value);
                    throw std::invalid_argument(EffectError(which + " (\"" +
                                                                std::string(param->def.name) +
                                                                "\"): damaged gradient data",
                                                            err)
                                                    .what());
                }
                return value;
            };
            if (entry.keys.empty()) {
                s.value = make(entry.value);
            }
            for (const auto& [time, v] : entry.keys) {
                if (!std::isfinite(time)) {
                    throw std::invalid_argument(which + ": a keyframe needs a finite time");
                }
                if (s.keys.count(time) != 0) {
                    throw std::invalid_argument(which + ": two keyframes at one time");
                }
                s.keys[time] = make(v);
            }
        }
    } catch (...) {
        discard();
        throw;
    }
    for (Staged& s : staged) {
        Assign(*s.param, std::move(s.value), std::nullopt);
        s.param->keys = std::move(s.keys);
    }
}

// ---- Accounting ----------------------------------------------------------------------------

void Instance::SetFaults(const ParamFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

CheckoutCounts Instance::Counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

size_t Instance::LiveGradients() const {
    std::lock_guard lock(mutex_);
    size_t live = 0;
    for (const Param& p : params_) {
        if (p.arb != nullptr) {
            live += p.arb->LiveValues();
        }
    }
    return live;
}

}  // namespace host
