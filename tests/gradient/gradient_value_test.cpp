// The gradient value itself: stop lookup, evaluation, and the new value in its host handle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "gradient/gradient.h"
#include "gradient/gradient_callbacks.h"
#include "host_fixture.h"

namespace {

// Used as an evaluation position; it compares unequal to every position.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Colour {
    float r, g, b, a;
};

// What one evaluation yields: the colour and whatever was left in the mode place.
struct Evaluated {
    Colour colour;
    GradientMode mode;
};

// Evaluates with the mode place preset to a value no rule writes.
Evaluated Evaluate(const Gradient& gradient, float x) {
    float rgba[4];
    // -99 lets a case tell whether EvaluateGradient wrote the mode. Cases that expect "unwritten"
    // still hold -99 afterwards.
    GradientMode mode = static_cast<GradientMode>(-99);
    EvaluateGradient(gradient, rgba, x, &mode);
    return {{rgba[0], rgba[1], rgba[2], rgba[3]}, mode};
}

// EXPECT_FLOAT_EQ allows a difference of up to 4 units in the last place.
void ExpectColour(const Colour& actual, const Colour& expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// FindOrInsertStop returns a reference to the stop at that position. Where there is none, it first
// inserts opaque black with mode sin.
TEST(FindOrInsertStop, InsertsOpaqueBlackSinOnlyWhereNoStopIs) {
    Gradient gradient;
    gradient[0.0f] = GradientStop{GradientMode::edge, 1, 1, 1, 1};
    gradient[1.0f] = GradientStop{GradientMode::edge, 1, 1, 1, 1};

    GradientStop& inserted = FindOrInsertStop(gradient, 0.5f);
    EXPECT_EQ(gradient.size(), 3u);
    EXPECT_EQ(inserted.mode, GradientMode::sin);
    ExpectColour({inserted.r, inserted.g, inserted.b, inserted.a}, {0, 0, 0, 1});

    // -0.0 names the stop at 0.0.
    GradientStop& zero = FindOrInsertStop(gradient, -0.0f);
    // -0.0f compares equal to 0.0f, so the map finds the existing stop at 0 instead of adding a
    // fourth.
    EXPECT_EQ(&zero, &gradient.begin()->second);
    EXPECT_EQ(gradient.size(), 3u);
    // A second lookup at 0.5 returns the stop inserted before, not a new one.
    EXPECT_EQ(&FindOrInsertStop(gradient, 0.5f), &inserted);
}

// With no stops there is nothing to blend, so the result is the same black as an inserted stop.
TEST(EvaluateGradient, EmptyGradientIsOpaqueBlackSin) {
    const Evaluated e = Evaluate(Gradient{}, 0.3f);
    ExpectColour(e.colour, {0, 0, 0, 1});
    EXPECT_EQ(e.mode, GradientMode::sin);
}

TEST(EvaluateGradient, OneStopGivesItsColourAndModeEverywhere) {
    Gradient gradient;
    gradient[0.4f] = GradientStop{GradientMode::linear, 0.2f, 0.3f, 0.4f, 0.5f};
    // With a single stop every x gives its colour and mode, NaN included, because there is no
    // segment to blend.
    for (const float x : {-1.0f, 0.0f, 0.4f, 0.9f, NaN}) {
        const Evaluated e = Evaluate(gradient, x);
        ExpectColour(e.colour, {0.2f, 0.3f, 0.4f, 0.5f});
        EXPECT_EQ(e.mode, GradientMode::linear) << x;
    }
}

// A black-to-white sin segment from 0 to 1, a linear one to red at 2, an edge stop at 3
// (green), and a last stop at 4 (blue, mode 7) preceded by a mode-7 stop at 3.5.
class EvaluateSegments : public ::testing::Test {
  protected:
    // Each stop's mode decides how the segment that starts at it blends toward the next stop.
    void SetUp() override {
        gradient_[0.0f] = GradientStop{GradientMode::sin, 0, 0, 0, 1};
        gradient_[1.0f] = GradientStop{GradientMode::linear, 1, 1, 1, 1};
        gradient_[2.0f] = GradientStop{GradientMode::sin, 1, 0, 0, 0};
        gradient_[3.0f] = GradientStop{GradientMode::edge, 0, 1, 0, 1};
        gradient_[3.5f] = GradientStop{static_cast<GradientMode>(7), 0, 0, 0, 0};
        gradient_[4.0f] = GradientStop{GradientMode::linear, 0, 0, 1, 1};
    }
    Gradient gradient_;
};

TEST_F(EvaluateSegments, CasesByPosition) {
    const GradientMode unwritten = static_cast<GradientMode>(-99);
    struct Case {
        float x;
        Colour colour;
        GradientMode mode;
    };
    // At x = 0.25 in the sin segment, w = 0.25 and cos(pi/4) = 0.70711. Then (0.5 - 0.35355) * 0.7
    // + 0.25 * 0.3 = 0.177513. At 1.25 the linear blend is a quarter of the way from white to
    // (1,0,0,0), giving 0.75. At 3.75 it is halfway from (0,0,0,0) to (0,0,1,1).
    const Case cases[] = {
        {-0.5f, {0, 0, 0, 1}, GradientMode::sin},                  // before the first stop
        {0.0f, {0, 0, 0, 1}, unwritten},                           // at the first stop: w = 0
        {0.25f, {0.177513f, 0.177513f, 0.177513f, 1}, unwritten},  // eased weight
        {0.5f, {0.5f, 0.5f, 0.5f, 1}, unwritten},
        {0.75f, {0.822487f, 0.822487f, 0.822487f, 1}, unwritten},
        {1.0f, {1, 1, 1, 1}, unwritten},               // at an inner stop: its colour, no mode
        {1.25f, {1, 0.75f, 0.75f, 0.75f}, unwritten},  // linear
        {3.0f, {0, 1, 0, 1}, GradientMode::edge},      // at an edge stop
        {std::nextafter(3.5f, 0.0f), {0, 1, 0, 1}, GradientMode::edge},  // just below the next
        {3.75f, {0, 0, 0.5f, 0.5f}, unwritten},                          // mode 7 blends linearly
        {4.0f, {0, 0, 1, 1}, GradientMode::linear},                      // at the last stop
        {9.0f, {0, 0, 1, 1}, GradientMode::linear},                      // beyond it
        {NaN, {0, 0, 1, 1}, GradientMode::linear},  // not a number: the last stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const Evaluated e = Evaluate(gradient_, c.x);
        EXPECT_NEAR(e.colour.r, c.colour.r, 1e-6f);
        EXPECT_NEAR(e.colour.g, c.colour.g, 1e-6f);
        EXPECT_NEAR(e.colour.b, c.colour.b, 1e-6f);
        EXPECT_NEAR(e.colour.a, c.colour.a, 1e-6f);
        EXPECT_EQ(e.mode, c.mode);
    }
}

TEST_F(EvaluateSegments, EasedWeightIsTheSinglePrecisionFormula) {
    // The weight as the renderer and the editor must agree on it, bit for bit.
    for (const float w : {0.1f, 0.3f, 0.6f, 0.9f}) {
        // Single-precision cosine with pi as the float 3.1415927f, weighted 0.7 eased and 0.3
        // straight. EXPECT_EQ demands the identical float.
        const float eased = (0.5f - 0.5f * std::cos(w * 3.1415927f)) * 0.7f + w * 0.3f;
        // The blend is next * eased + previous * (1 - eased), with red 1 at the next stop and 0 at
        // the previous one.
        const float expected = eased * 1.0f + (1.0f - eased) * 0.0f;
        EXPECT_EQ(Evaluate(gradient_, w).colour.r, expected) << w;
    }
}

TEST_F(EvaluateSegments, WithoutModePlace) {
    float rgba[4];
    // The overload without a mode place. x = 3.2 lies in the edge segment, so the result is the
    // green of the stop at 3.
    EvaluateGradient(gradient_, rgba, 3.2f);
    ExpectColour({rgba[0], rgba[1], rgba[2], rgba[3]}, {0, 1, 0, 1});
}

class GradientHandleTest : public HostTest {
  protected:
    PF_InData in_ = host_.MakeInData();
};

TEST_F(GradientHandleTest, NewValueIsWhiteSinAtZeroAndOne) {
    PF_ArbitraryH handle = nullptr;
    // The new value is read back through a lock rather than printed, so this test does not depend
    // on the text or flat forms.
    ASSERT_EQ(NewGradientHandle(&in_, &handle), PF_Err_NONE);
    ASSERT_NE(handle, nullptr);
    {
        // The lock is scoped so that it is released before the handle is disposed.
        AEGP_SuiteHandler suites(in_.pica_basicP);
        LockedHandle lock(suites, handle);
        const Gradient& gradient = LockedGradient(lock);
        ASSERT_EQ(gradient.size(), 2u);
        for (const auto& [position, stop] : gradient) {
            EXPECT_TRUE(position == 0.0f || position == 1.0f);
            EXPECT_EQ(stop.mode, GradientMode::sin);
            ExpectColour({stop.r, stop.g, stop.b, stop.a}, {1, 1, 1, 1});
        }
    }
    EXPECT_EQ(DisposeGradientHandle(&in_, handle), PF_Err_NONE);
    ExpectNothingOutstanding();
}

TEST_F(GradientHandleTest, NoHandleFromHostAnswersZeroAndLeavesOutParameter) {
    // The first handle allocation fails. NewGradientHandle then answers no error and leaves the
    // out parameter as it was, which the sentinel shows.
    host::HandleLedger::Instance().FailNthNew(1);
    auto sentinel = reinterpret_cast<PF_ArbitraryH>(0x1234);
    PF_ArbitraryH handle = sentinel;
    EXPECT_EQ(NewGradientHandle(&in_, &handle), PF_Err_NONE);
    EXPECT_EQ(handle, sentinel);
    ExpectNothingOutstanding();
}

TEST_F(GradientHandleTest, NullLockThrowsOutOfMemoryAndGivesTheHandleBack) {
    // The first lock fails. The error arrives as a thrown A_Err, the allocated handle is disposed
    // and no lock or suite is left open.
    host::HandleLedger::Instance().FailNthLock(1);
    PF_ArbitraryH handle = nullptr;
    std::optional<A_Err> thrown;
    try {
        NewGradientHandle(&in_, &handle);
    } catch (A_Err err) {
        thrown = err;
    }
    EXPECT_EQ(thrown, std::optional<A_Err>{PF_Err_OUT_OF_MEMORY});
    EXPECT_EQ(handle, nullptr);
    const host::HandleCounts counts = host::HandleLedger::Instance().Counts();
    EXPECT_EQ(counts.live, live_at_start_);
    EXPECT_EQ(counts.locked_now, 0u);
    EXPECT_EQ(host::SuiteRegistry::Instance().Outstanding(), 0u);
}

TEST_F(GradientHandleTest, LockedHandleOfEmptyHandleThrowsOnGetAndUnlocks) {
    // A handle with no storage, so locking it yields null.
    const PF_Handle empty = host::HandleLedger::Instance().NewEmpty();
    {
        AEGP_SuiteHandler suites(in_.pica_basicP);
        LockedHandle lock(suites, empty);
        EXPECT_EQ(host::HandleLedger::Instance().Counts().locked_now, 1u);
        try {
            // Get throws OUT_OF_MEMORY for a null lock. The lock is still counted and is released
            // when LockedHandle leaves the scope.
            lock.Get();
            ADD_FAILURE() << "Get on a null lock returned";
        } catch (A_Err err) {
            EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY);
        }
    }
    EXPECT_EQ(host::HandleLedger::Instance().Counts().locked_now, 0u);
    host::HandleLedger::Instance().Dispose(empty);
    ExpectNothingOutstanding();
}

TEST_F(GradientHandleTest, MissingHandleSuiteThrowsBadCallbackParam) {
    // Without the handle suite, NewGradientHandle throws BAD_CALLBACK_PARAM and allocates nothing.
    host::SuiteRegistry::Instance().SetMissing("PF Handle Suite", true);
    PF_ArbitraryH handle = nullptr;
    try {
        NewGradientHandle(&in_, &handle);
        ADD_FAILURE() << "no error";
    } catch (A_Err err) {
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
    EXPECT_EQ(handle, nullptr);
    ExpectNothingOutstanding();
}

}  // namespace
