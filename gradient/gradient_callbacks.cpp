/*
 * Implements the operations that dispose of, copy, blend and compare gradient handles. Each locks
 * its handles with LockedHandle for the length of the call and reaches the Gradient through
 * LockedGradient. Lock or content failures are not caught here and leave as thrown A_Err. Blending
 * pairs stops by rank and treats an empty side as opaque black.
 */
#include "gradient/gradient_callbacks.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

PF_Err DisposeGradientHandle(PF_InData* in_data, PF_ArbitraryH arbH) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    {
        // The inner scope unlocks the handle before it is disposed. The pointer is nulled right
        // after the delete, so the locked handle never keeps naming the freed Gradient.
        LockedHandle lock(suites, arbH);
        auto** contents = static_cast<Gradient**>(lock.Get());
        delete *contents;
        *contents = nullptr;
    }
    suites.HandleSuite2()->host_dispose_handle(arbH);
    return PF_Err_NONE;
}

PF_Err CopyGradient(PF_InData* in_data, PF_ArbitraryH src_arbH, PF_ArbitraryH* dst_arbPH) {
    if (src_arbH == nullptr || dst_arbPH == nullptr || *dst_arbPH == nullptr) {
        return PF_Err_NONE;
    }
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle source_lock(suites, src_arbH);
    LockedHandle destination_lock(suites, *dst_arbPH);
    // Both locks are checked before either gradient is read.
    source_lock.Get();
    destination_lock.Get();
    const Gradient& source = LockedGradient(source_lock);
    Gradient& destination = LockedGradient(destination_lock);
    // Copying a value onto itself is left alone.
    if (&source != &destination) {
        // Copy first, so that running out of memory leaves the destination as it was.
        Gradient copy(source);
        destination.swap(copy);
    }
    return PF_Err_NONE;
}

namespace {

// Writes the stop that pairs `left` (weight t) with `right` (weight o) at `position`.
void WritePair(Gradient& result, float position, GradientMode mode, const GradientStop& left,
               float t, const GradientStop& right, float o) {
    FindOrInsertStop(result, position) =
        GradientStop{mode, t * left.r + o * right.r, t * left.g + o * right.g,
                     t * left.b + o * right.b, t * left.a + o * right.a};
}

void InterpolateFromBlack(Gradient& result, const Gradient& right, float t, float o) {
    for (const auto& [position, stop] : right) {
        // Because t + o is 1, the stop stays at or very near its position. Black is opaque, so
        // alpha blends towards 1: with t = 0.25, o = 0.75 and a white stop, r is 0.75 and alpha is
        // 1.
        FindOrInsertStop(result, position * t + position * o) =
            GradientStop{GradientMode::sin, o * stop.r + t * 0.0f, o * stop.g + t * 0.0f,
                         o * stop.b + t * 0.0f, o * stop.a + t};
    }
}

void InterpolateToBlack(Gradient& result, const Gradient& left, float t, float o) {
    for (const auto& [position, stop] : left) {
        // This mirrors the blend from black with the weights swapped, and it keeps the stop's own
        // mode.
        FindOrInsertStop(result, position * t + position * o) =
            GradientStop{stop.mode, t * stop.r + o * 0.0f, t * stop.g + o * 0.0f,
                         t * stop.b + o * 0.0f, t * stop.a + o};
    }
}

void InterpolateByRank(Gradient& result, const Gradient& left, const Gradient& right, float t,
                       float o) {
    auto l = left.begin();
    auto r = right.begin();
    for (; l != left.end() && r != right.end(); ++l, ++r) {
        // The blended stop takes the left stop's mode. When two pairs land on one position, the
        // later pair's stop is the one kept.
        WritePair(result, t * l->first + o * r->first, l->second.mode, l->second, t, r->second, o);
    }
    // The longer side's remaining stops pair with the other side's last stop.
    const auto& last_right = *std::prev(right.end());
    // Both sides have at least one stop here, so prev(end()) is valid. With left stops at 0 and 1,
    // right stops at 0, 0.5 and 1, and tF 0.5, the pairs give 0 and 0.75, and right's leftover 1
    // pairs with left's 1 to give 1.
    for (; l != left.end(); ++l) {
        WritePair(result, t * l->first + o * last_right.first, l->second.mode, l->second, t,
                  last_right.second, o);
    }
    const auto& last_left = *std::prev(left.end());
    for (; r != right.end(); ++r) {
        WritePair(result, t * last_left.first + o * r->first, last_left.second.mode,
                  last_left.second, t, r->second, o);
    }
}

}  // namespace

PF_Err InterpolateGradients(PF_InData* in_data, PF_FpLong tF, PF_ArbitraryH left_arbH,
                            PF_ArbitraryH right_arbH, PF_ArbitraryH* interpPH) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle left_lock(suites, left_arbH);
    LockedHandle right_lock(suites, right_arbH);
    LockedHandle result_lock(suites, *interpPH);
    left_lock.Get();
    right_lock.Get();
    result_lock.Get();
    const Gradient& left = LockedGradient(left_lock);
    const Gradient& right = LockedGradient(right_lock);
    Gradient& result = LockedGradient(result_lock);

    // tF is the weight of the right value: 0 gives the left gradient's stops and 1 gives the
    // right's.
    const float o = static_cast<float>(tF);
    const float t = 1.0f - o;
    // The result's old stops are dropped before any new ones are written.
    result.clear();
    if (left.empty() && right.empty()) {
        return PF_Err_NONE;
    }
    if (left.empty()) {
        InterpolateFromBlack(result, right, t, o);
    } else if (right.empty()) {
        InterpolateToBlack(result, left, t, o);
    } else {
        InterpolateByRank(result, left, right, t, o);
    }
    return PF_Err_NONE;
}

namespace {

// StopColorTolerance bounds each channel on its own, and the modes must match exactly.
bool SameStop(const GradientStop& a, const GradientStop& b) {
    // A difference that is not a number is not greater than the tolerance.
    return !(std::fabs(a.r - b.r) > StopColorTolerance) &&
           !(std::fabs(a.g - b.g) > StopColorTolerance) &&
           !(std::fabs(a.b - b.b) > StopColorTolerance) &&
           !(std::fabs(a.a - b.a) > StopColorTolerance) && a.mode == b.mode;
}

// Equal positions are one; a position that is not a number is the same as another such one
// (a value equals its copy) and never the same as a number.
bool SamePosition(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Both run in ascending order, so equal values pair their stops rank by rank.
bool SameGradient(const Gradient& a, const Gradient& b) {
    // Gradients of unequal sizes are unequal without any look at their stops.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return SamePosition(x.first, y.first) && SameStop(x.second, y.second);
           });
}

}  // namespace

PF_Err CompareGradients(PF_InData* in_data, PF_ArbitraryH a_arbH, PF_ArbitraryH b_arbH,
                        PF_ArbCompareResult* compareP) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle a_lock(suites, a_arbH);
    LockedHandle b_lock(suites, b_arbH);
    *compareP = PF_ArbCompare_EQUAL;
    // EQUAL has already been written, so a throw from Get() here leaves that answer in place.
    a_lock.Get();
    b_lock.Get();
    if (!SameGradient(LockedGradient(a_lock), LockedGradient(b_lock))) {
        *compareP = PF_ArbCompare_NOT_EQUAL;
    }
    return PF_Err_NONE;
}
