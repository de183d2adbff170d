// The instance's values as a project stores them, and restoring them all or nothing.
#include "host/instance.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "host/param_record.h"
#include "host/param_text.h"

namespace host {

// ---- Stored values -------------------------------------------------------------------------

StoredValue Instance::Stored(const Param& param, const ParamValue& value) const {
    // Flattens one value for storage: the number is copied as is for every type, and for a
    // gradient parameter the value's own gradient, or the declared default when it has none, is
    // turned into bytes by the effect's flatten callback; a gradient with neither throws, and a
    // failed flatten throws with the effect's error.
    StoredValue s;
    s.number = value.number;
    if (param.arb != nullptr) {
        const PF_ArbitraryH handle = GradientOf(param, value);
        if (handle == nullptr) {
            throw std::runtime_error(std::string("\"") + param.def.name + "\" has no value");
        }
        if (const PF_Err err = param.arb->FlattenToBytes(handle, s.flat); err != PF_Err_NONE) {
            throw EffectError(std::string("cannot flatten \"") + param.def.name + "\"", err);
        }
    }
    return s;
}

// Walks the parameters in index order, skipping valueless types such as group markers as well as
// layers. A parameter with keyframes stores only its keys, in ascending time since they come from
// a map, and leaves entry.value at its defaults; one without keys stores only its constant value.
// Any flatten failure aborts the whole list.
std::vector<StoredParam> Instance::StoredValues() const {
    std::lock_guard lock(mutex_);
    std::vector<StoredParam> stored;
    for (const Param& p : params_) {
        const PF_ParamType type = p.def.param_type;
        if (!HasValue(type) || type == PF_Param_LAYER) {
            continue;  // a project keeps layers by reference, not their pixels
        }
        StoredParam entry;
        entry.disk_id = p.def.uu.id;
        entry.type = type;
        if (p.keys.empty()) {
            entry.value = Stored(p, p.value);
        }
        for (const auto& [time, key] : p.keys) {
            entry.keys.emplace_back(time, Stored(p, key));
        }
        stored.push_back(std::move(entry));
    }
    return stored;
}

// Gets the value at the time through ValueAt, which puts a freshly interpolated gradient in made
// only when the time falls strictly between two gradient keyframes; otherwise value borrows a
// stored handle that must not be disposed here.
StoredValue Instance::StoredValueAt(PF_ParamIndex index, double seconds) const {
    std::lock_guard lock(mutex_);
    const Param& p = At(index);
    if (!HasValue(p.def.param_type) || p.def.param_type == PF_Param_LAYER) {
        throw std::invalid_argument(std::string("\"") + p.def.name + "\" has no stored value");
    }
    ParamValue value;
    PF_ArbitraryH made = nullptr;
    if (const PF_Err err = ValueAt(p, seconds, value, &made); err != PF_Err_NONE) {
        throw EffectError(std::string("cannot interpolate \"") + p.def.name + "\"", err);
    }
    // The gradient interpolated for this time is disposed however flattening ends.
    struct Interpolated {
        const Param& param;
        PF_ArbitraryH made;
        ~Interpolated() {
            if (made != nullptr) {
                param.arb->Dispose(made);
            }
        }
    } interpolated{p, made};
    // Stored runs before the guard's destructor, so the interpolated gradient is flattened first
    // and disposed afterwards, also when flattening throws.
    return Stored(p, value);
}

// Works in two phases: every entry is checked and turned into owned values in staged without
// touching params_, and only when all have passed are they assigned. A failure anywhere disposes
// what was staged and rethrows, so the instance keeps its earlier values. Parameters not named in
// stored keep theirs.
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
            // A disk id given twice would be staged twice and the later entry would overwrite the
            // earlier, so it is refused.
            if (!seen.insert(entry.disk_id).second) {
                throw std::invalid_argument(which + " is stored twice");
            }
            Param* param = nullptr;
            // Only valued parameters can match; if several did, the last in index order would be
            // taken.
            for (Param& p : params_) {
                if (p.def.uu.id == entry.disk_id && HasValue(p.def.param_type)) {
                    param = &p;
                }
            }
            if (param == nullptr) {
                throw std::invalid_argument(which + " is no parameter of the effect");
            }
            // A layer is refused even when both types agree, since StoredValues never writes
            // layers.
            if (param->def.param_type != entry.type || entry.type == PF_Param_LAYER) {
                throw std::invalid_argument(which + " (\"" + param->def.name + "\") is stored as " +
                                            ParamTypeName(entry.type) + " but is a " +
                                            ParamTypeName(param->def.param_type));
            }
            if (!entry.keys.empty() && ((param->def.flags & PF_ParamFlag_CANNOT_TIME_VARY) != 0)) {
                throw std::invalid_argument(which + " (\"" + param->def.name +
                                            "\") cannot vary in time");
            }
            // The entry is staged before its values are made, so discard also reaches values made
            // for earlier keys of this entry when a later key fails.
            staged.push_back(Staged{param, {}, {}});
            Staged& s = staged.back();
            // Numbers go through the same range and whole-number checks as setting them. Gradient
            // bytes are unflattened by the effect, and a failed or empty result is disposed here
            // before throwing, since it never reaches staged.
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
                // Times are compared exactly as doubles, so 1.0 and 1.0000001 make two keyframes.
                s.keys[time] = make(v);
            }
        }
    } catch (...) {
        discard();
        throw;
    }
    // Assign with no time disposes the parameter's old keyframes and constant value; for an entry
    // with keys s.value is still default, so the constant is reset and the staged keys then
    // replace the emptied map. No checks remain in this loop.
    for (Staged& s : staged) {
        Assign(*s.param, std::move(s.value), std::nullopt);
        s.param->keys = std::move(s.keys);
    }
}

}  // namespace host
