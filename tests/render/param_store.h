// The host's parameter values for the render tests: every parameter at its default from the
// effect's parameter table, any of them settable, the two gradients as host handles, and the
// host's checkout_param and checkin_param with their calls counted and failures injected.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

#include "effect/param_ids.h"
#include "gradient/gradient.h"
#include "sdk/AE_Effect.h"

namespace render_test {

class ParamStore {
  public:
    // Noise gradient black to white, lines gradient white, as the effect's defaults.
    ParamStore();
    ~ParamStore();
    ParamStore(const ParamStore&) = delete;
    ParamStore& operator=(const ParamStore&) = delete;

    // Points the interaction callbacks at this store; one store serves at a time.
    void Install(PF_InteractCallbacks& inter);

    // The value in the parameter's own unit: float-slider value, slider or popup value,
    // checkbox 0 or 1, angle in degrees.
    void Set(MainParams id, double value);
    // A value that depends on the frame's time (in time_scale units).
    void SetByTime(MainParams id, std::function<double(A_long time)> value);
    // The world a layer parameter hands out; null for no layer.
    void SetLayer(MainParams id, const PF_EffectWorld* world);
    Gradient& NoiseGradient() { return *noise_; }
    Gradient& LinesGradient() { return *lines_; }

    // The nth checkout (or check-in) from now, counting from 1, answers err.
    void FailCheckout(std::size_t nth, PF_Err err);
    void FailCheckin(std::size_t nth, PF_Err err);

    std::size_t Checkouts();
    std::size_t Checkins();
    // Checked out and not yet checked in.
    std::size_t Outstanding();
    void ResetCounts();

  private:
    static PF_Err Checkout(PF_ProgPtr, PF_ParamIndex index, A_long what_time, A_long, A_u_long,
                           PF_ParamDef* param);
    static PF_Err Checkin(PF_ProgPtr, PF_ParamDef* param);
    PF_ParamDef Definition(MainParams id, A_long time);

    std::mutex mutex_;
    std::map<MainParams, double> values_;
    std::map<MainParams, std::function<double(A_long)>> by_time_;
    std::map<MainParams, PF_EffectWorld> layers_;
    Gradient* noise_;
    Gradient* lines_;
    PF_Handle noise_handle_;
    PF_Handle lines_handle_;
    std::size_t checkouts_ = 0;
    std::size_t checkins_ = 0;
    std::size_t fail_checkout_in_ = 0;
    PF_Err checkout_error_ = PF_Err_NONE;
    std::size_t fail_checkin_in_ = 0;
    PF_Err checkin_error_ = PF_Err_NONE;
};

}  // namespace render_test
