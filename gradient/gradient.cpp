#include "gradient/gradient.h"

#include <cmath>
#include <memory>

#include "common/host_handle.h"

LockedHandle::LockedHandle(const AEGP_SuiteHandler& suites, PF_Handle handle)
    : suites_(suites), handle_(handle), locked_(nullptr) {
    const PF_HandleSuite2* suite = suites_.HandleSuite2();
    // A null handle has nothing to lock; Get() then reports it like a failed lock.
    if (handle_ != nullptr) {
        locked_ = suite->host_lock_handle(handle_);
    }
}

LockedHandle::~LockedHandle() {
    if (handle_ != nullptr) {
        suites_.HandleSuite2()->host_unlock_handle(handle_);
    }
}

void* LockedHandle::Get() const {
    if (locked_ == nullptr) {
        throw A_Err{PF_Err_OUT_OF_MEMORY};
    }
    return locked_;
}

Gradient& LockedGradient(const LockedHandle& lock) {
    Gradient* gradient = *static_cast<Gradient**>(lock.Get());
    if (gradient == nullptr) {
        throw A_Err{PF_Err_INTERNAL_STRUCT_DAMAGED};
    }
    return *gradient;
}

PF_Err NewGradientHandle(PF_InData* in_data, PF_ArbitraryH* out) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    HostHandle handle(suites.HandleSuite2(), sizeof(Gradient*));
    if (handle.Get() == nullptr) {
        return PF_Err_NONE;
    }
    {
        LockedHandle lock(suites, handle.Get());
        void* contents = lock.Get();
        auto gradient = std::make_unique<Gradient>();
        for (const float position : {0.0f, 1.0f}) {
            FindOrInsertStop(*gradient, position) = GradientStop{GradientMode::sin, 1, 1, 1, 1};
        }
        *static_cast<Gradient**>(contents) = gradient.release();
    }
    *out = handle.GiveToHost();
    return PF_Err_NONE;
}

GradientStop& FindOrInsertStop(Gradient& gradient, float position) {
    // Under less-than a NaN is equivalent to every position, so the map has no place for a stop
    // beside one at NaN: here such a position names the lower-bound stop, which is how stored
    // values holding one load.
    const auto found = gradient.lower_bound(position);
    if (found != gradient.end() && !(position < found->first)) {
        return found->second;
    }
    return gradient.emplace_hint(found, position, GradientStop{})->second;
}

Gradient::iterator StopAt(Gradient& gradient, float position) {
    const auto found = gradient.lower_bound(position);
    // Equality, not the map's equivalence: a NaN on either side is unequal to everything.
    return found != gradient.end() && found->first == position ? found : gradient.end();
}

namespace {

void CopyColour(const GradientStop& stop, float* rgba) {
    rgba[0] = stop.r;
    rgba[1] = stop.g;
    rgba[2] = stop.b;
    rgba[3] = stop.a;
}

// 70 % raised cosine and 30 % linear: 0 at 0, 0.5 at 0.5, 1 at 1, slope 0.3 at both ends.
float EasedWeight(float w) {
    const float pi = 3.1415927f;
    return (0.5f - 0.5f * std::cos(w * pi)) * 0.7f + w * 0.3f;
}

}  // namespace

void EvaluateGradient(const Gradient& gradient, float* rgba, float position, GradientMode* mode) {
    if (gradient.empty()) {
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
        if (mode != nullptr) {
            *mode = GradientMode::sin;
        }
        return;
    }
    const auto hi = gradient.upper_bound(position);
    // Before the first stop, at or after the last, or not a number: the nearest end's colour.
    if (hi == gradient.begin() || hi == gradient.end()) {
        const GradientStop& end = hi == gradient.begin() ? hi->second : gradient.rbegin()->second;
        CopyColour(end, rgba);
        if (mode != nullptr) {
            *mode = end.mode;
        }
        return;
    }
    const auto lo = std::prev(hi);
    const GradientStop& low = lo->second;
    const GradientStop& high = hi->second;
    if (low.mode == GradientMode::edge) {
        CopyColour(low, rgba);
        if (mode != nullptr) {
            *mode = GradientMode::edge;
        }
        return;
    }
    float w = (position - lo->first) / (hi->first - lo->first);
    if (low.mode == GradientMode::sin) {
        w = EasedWeight(w);
    }
    const float v = 1.0f - w;
    rgba[0] = w * high.r + v * low.r;
    rgba[1] = w * high.g + v * low.g;
    rgba[2] = w * high.b + v * low.b;
    rgba[3] = w * high.a + v * low.a;
}
