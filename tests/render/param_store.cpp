/*
 * Holds a value for every parameter, seeded from ParamTable, and hands them to the code under test
 * through the static Checkout and Checkin callbacks. Those callbacks reach the store only through
 * the file-level pointer that Install sets. Checkout prefers a time function set for the
 * parameter, then the fixed value, and packs the result into whichever PF_ParamDef union member
 * the parameter's type uses. Gradients go out as ledger handles wrapping a Gradient pointer. Call
 * counts and the countdown failures share the one mutex with the values. Install must run before
 * any callback fires, and the store must outlive those calls.
 */
#include "tests/render/param_store.h"

#include <cmath>
#include <stdexcept>

#include "effect/param_table.h"
#include "host/handle_ledger.h"

namespace render_test {
namespace {

// Null until Install; Checkout and Checkin dereference it without a check, so a callback before
// Install or after the store's destruction has no store to use.
ParamStore* active = nullptr;

// The handle holds the Gradient pointer itself, not a copy of the gradient, so edits made through
// NoiseGradient() or LinesGradient() show up in later checkouts.
PF_Handle NewGradientValue(Gradient* gradient) {
    host::HandleLedger& ledger = host::HandleLedger::Instance();
    PF_Handle handle = ledger.New(sizeof(Gradient*));
    *static_cast<Gradient**>(ledger.Lock(handle)) = gradient;
    ledger.Unlock(handle);
    return handle;
}

// Counts down to an injected failure; true when this call is the one.
bool Due(std::size_t& in) {
    // Zero means no failure is armed. Example: with in = 2, the first call takes it to 1 and
    // returns false, and the second takes it to 0 and returns true; after that it stays 0, so each
    // arming fails exactly one call.
    return in != 0 && --in == 0;
}

}  // namespace

ParamStore::ParamStore()
    : noise_(new Gradient{{0.0f, GradientStop{GradientMode::sin, 0, 0, 0, 1}},
                          {1.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}}}),
      lines_(new Gradient{{0.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}},
                          {1.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}}}),
      noise_handle_(NewGradientValue(noise_)),
      lines_handle_(NewGradientValue(lines_)) {
    // Any id missing from ParamTable has no entry, so values_.at in Definition throws
    // std::out_of_range for it.
    for (const ParamSpec& row : ParamTable) {
        values_[row.id] = row.dephault;
    }
}

ParamStore::~ParamStore() {
    // Clears the pointer only when this store is the installed one, so destroying some other store
    // leaves the installed store reachable.
    if (active == this) {
        active = nullptr;
    }
    // The handles are disposed before the gradients they point to are deleted.
    host::HandleLedger::Instance().Dispose(noise_handle_);
    host::HandleLedger::Instance().Dispose(lines_handle_);
    delete noise_;
    delete lines_;
}

void ParamStore::Install(PF_InteractCallbacks& inter) {
    active = this;
    inter.checkout_param = Checkout;
    inter.checkin_param = Checkin;
}

void ParamStore::Set(MainParams id, double value) {
    std::lock_guard lock(mutex_);
    values_[id] = value;
    // Dropping any time function lets a fixed value replace an earlier SetByTime; SetByTime does
    // not touch values_, so that value returns if Set is called again.
    by_time_.erase(id);
}

void ParamStore::SetByTime(MainParams id, std::function<double(A_long)> value) {
    std::lock_guard lock(mutex_);
    by_time_[id] = std::move(value);
}

void ParamStore::SetLayer(MainParams id, const PF_EffectWorld* world) {
    std::lock_guard lock(mutex_);
    if (world == nullptr) {
        layers_.erase(id);
    } else {
        // The world is copied, but its pixel pointer still refers to the caller's memory, which
        // must stay alive while checkouts can hand it out.
        layers_[id] = *world;
    }
}

void ParamStore::FailCheckout(std::size_t nth, PF_Err err) {
    std::lock_guard lock(mutex_);
    // nth counts from the next checkout; 0 disarms any pending failure.
    fail_checkout_in_ = nth;
    checkout_error_ = err;
}

void ParamStore::FailCheckin(std::size_t nth, PF_Err err) {
    std::lock_guard lock(mutex_);
    fail_checkin_in_ = nth;
    checkin_error_ = err;
}

std::size_t ParamStore::Checkouts() {
    std::lock_guard lock(mutex_);
    return checkouts_;
}

std::size_t ParamStore::Checkins() {
    std::lock_guard lock(mutex_);
    return checkins_;
}

std::size_t ParamStore::Outstanding() {
    std::lock_guard lock(mutex_);
    return checkouts_ - checkins_;
}

void ParamStore::ResetCounts() {
    std::lock_guard lock(mutex_);
    checkouts_ = checkins_ = 0;
}

// Runs under the mutex that Checkout already holds, which is why it takes no lock of its own.
PF_ParamDef ParamStore::Definition(MainParams id, A_long time) {
    const ParamSpec& row = ParamSpecOf(id);
    const auto timed = by_time_.find(id);
    const double value = timed != by_time_.end() ? timed->second(time) : values_.at(id);
    PF_ParamDef def{};
    def.param_type = row.type;
    switch (row.type) {
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = value;
            break;
        case PF_Param_SLIDER:
            def.u.sd.value = static_cast<A_long>(value);
            break;
        case PF_Param_POPUP:
            def.u.pd.value = static_cast<A_long>(value);
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = static_cast<A_long>(value);
            break;
        case PF_Param_ANGLE:
            // Degrees become 16.16 fixed point, e.g. 90 becomes lround(90 * 65536) = 5898240.
            def.u.ad.value = static_cast<PF_Fixed>(std::lround(value * 65536.0));
            break;
        case PF_Param_ARBITRARY_DATA:
            // Every arbitrary-data parameter other than Gradient receives the lines gradient's
            // handle.
            def.u.arb_d.value = id == MainParams::Gradient ? noise_handle_ : lines_handle_;
            break;
        case PF_Param_LAYER:
            // A layer parameter with no world set is left as the zeroed record from def{}.
            if (const auto found = layers_.find(id); found != layers_.end()) {
                def.u.ld = found->second;
            }
            break;
        default:
            break;
    }
    return def;
}

PF_Err ParamStore::Checkout(PF_ProgPtr, PF_ParamIndex index, A_long what_time, A_long, A_u_long,
                            PF_ParamDef* param) {
    ParamStore& store = *active;
    std::lock_guard lock(store.mutex_);
    // The count goes up before the injected failure and the index check, so failed and rejected
    // calls still count as checkouts.
    ++store.checkouts_;
    if (Due(store.fail_checkout_in_)) {
        return store.checkout_error_;
    }
    // Indices 1 to MainParamsCount map to MainParams value index - 1; anything else is rejected
    // before Definition runs.
    if (index < 1 || index > MainParamsCount) {
        return PF_Err_INVALID_INDEX;
    }
    *param = store.Definition(static_cast<MainParams>(index - 1), what_time);
    return PF_Err_NONE;
}

PF_Err ParamStore::Checkin(PF_ProgPtr, PF_ParamDef*) {
    ParamStore& store = *active;
    std::lock_guard lock(store.mutex_);
    // Counted even when the injected failure answers, so Outstanding falls for failed check-ins
    // too.
    ++store.checkins_;
    return Due(store.fail_checkin_in_) ? store.checkin_error_ : PF_Err_NONE;
}

}  // namespace render_test
