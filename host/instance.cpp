/*
 * Plays the host's parameter side for one applied effect. It answers the add-parameter, custom-UI,
 * checkout and checkin callbacks, records each parameter as the effect adds it during Setup, and
 * hands out a parameter's value at a requested time. Callbacks arrive with only an effect_ref, so
 * each Instance registers under its Host's address, and the newest one for that Host answers.
 * Every callback is counted and can be made to fail by a fault countdown. Checked-out records are
 * tracked until checked in, so misuse and leaks show in the counts.
 */
#include "host/instance.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "effect/param_ids.h"
#include "host/param_record.h"
#include "host/param_text.h"

namespace host {
namespace {

// Instances by the effect_ref their Host hands out, for the callbacks. The newest instance of
// a Host answers them (as when a project is opened again); when it ends, the one before it
// answers again.
std::mutex registry_mutex;
std::map<PF_ProgPtr, std::vector<Instance*>>& Registry() {
    static std::map<PF_ProgPtr, std::vector<Instance*>> instances;
    return instances;
}

// The registry lock is released before the call, so the callback runs under only the instance's
// own mutex. An effect_ref that no Instance registered gets a bad-parameter error.
template <class F>
PF_Err WithInstance(PF_ProgPtr effect_ref, F&& call) {
    Instance* instance = nullptr;
    {
        std::lock_guard lock(registry_mutex);
        const auto found = Registry().find(effect_ref);
        if (found == Registry().end()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        instance = found->second.back();
    }
    return call(*instance);
}

// The k-th call since the faults were set fails.
bool Due(size_t& countdown) {
    // Zero means no fault is armed. Otherwise the countdown falls by one per call, and only the
    // call that reaches zero fails; after that the fault is spent.
    if (countdown == 0) {
        return false;
    }
    return --countdown == 0;
}

// Splits popup names on '|': "Red|Green|Blue" gives three choices, an empty string gives one empty
// choice, and null gives none.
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

}  // namespace

Instance::Instance(Host& host) : host_(host) {
    {
        std::lock_guard lock(registry_mutex);
        // The key is the Host's address, which MakeInData passes as effect_ref. The callbacks go
        // into the Host's interaction record, so every later input record carries them.
        Registry()[static_cast<PF_ProgPtr>(&host_)].push_back(this);
    }
    PF_InteractCallbacks& inter = host_.Interact();
    inter.add_param = &AddParamCallback;
    inter.register_ui = &RegisterUiCallback;
    inter.checkout_param = &CheckoutCallback;
    inter.checkin_param = &CheckinCallback;
}

Instance::~Instance() {
    Clear();
    std::lock_guard lock(registry_mutex);
    std::vector<Instance*>& instances = Registry()[static_cast<PF_ProgPtr>(&host_)];
    std::erase(instances, this);
    // Only when the last instance of this Host ends are its registry entry and the callbacks
    // removed; otherwise the previous instance answers again.
    if (instances.empty()) {
        Registry().erase(static_cast<PF_ProgPtr>(&host_));
        PF_InteractCallbacks& inter = host_.Interact();
        inter.add_param = nullptr;
        inter.register_ui = nullptr;
        inter.checkout_param = nullptr;
        inter.checkin_param = nullptr;
    }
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
    // A group end with no group open is refused before anything is recorded.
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
    // A group end is lowered before its depth is taken, and a start is raised after, so both sit
    // at the depth outside the group: start at 0, its members at 1, end at 0.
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
    // A later registration replaces the earlier one.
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
    // A record can be out only once at a time. Checking it out again before checkin is a misuse,
    // and the first checkout stays in place.
    if (checked_out_.count(param) != 0) {
        ++counts_.misuses;  // the record is still out
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A record whose checkout failed may still be checked in.
    const auto fail = [&](PF_Err err) {
        failed_checkouts_.insert(param);
        return err;
    };
    // The fault countdown advances only for checkouts that passed the null and still-out checks.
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
    // Time is turned into seconds before the lookup: what_time 45 at time_scale 30 asks for the
    // value at 1.5 seconds.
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
            // Copying the layer overwrites the whole layer record, so the parameter's declared
            // dephault is saved here and put back after.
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
    // Remembers the index and any interpolated handle made for this checkout, so checkin can
    // dispose of that handle through the same parameter.
    checked_out_[param] = Checkout{index, made};
    ++counts_.checkouts;
    return PF_Err_NONE;
}

PF_Err Instance::CheckinParam(PF_ParamDef* param) {
    std::lock_guard lock(mutex_);
    ++counts_.checkin_calls;
    // The countdown advances on every checkin call, even a rejected one. When it fires, the record
    // is still released and only the answer is the fault's error.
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
    // Clears first so set-up starts with no parameters. The lock is taken only after the command,
    // because the effect's add-parameter calls during the command lock the instance themselves.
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
        // The default handle became the host's when the parameter was added, so it is disposed
        // here along with the values and keyframes.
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
    // Indices start at 1, as the effect sees them. Index 0, or one past the count, throws instead
    // of answering an error.
    if (index < 1 || static_cast<size_t>(index) > params_.size()) {
        throw std::out_of_range("no parameter at index " + std::to_string(index));
    }
    return params_[static_cast<size_t>(index) - 1];
}

Instance::Param& Instance::At(PF_ParamIndex index) {
    // Reuses the const lookup and its range check.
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
    // A key of up to nine digits is read as a disk id, short enough that stoi cannot overflow. Any
    // other key is tried as an id name. If that lookup throws a runtime_error, only a name match
    // remains.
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
        // A disk id match returns at once. Names count only for parameters whose type HasValue
        // accepts, and a name shared by two such parameters throws instead of picking one.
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
    // Only arbitrary-data parameters have an arb, so the total sums their live values.
    for (const Param& p : params_) {
        if (p.arb != nullptr) {
            live += p.arb->LiveValues();
        }
    }
    return live;
}

}  // namespace host
