// The arbitrary-data callbacks as the host drives them through the module's entry point:
// which calls are taken, make, copy, dispose, interpolate and compare.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "gradient/gradient_callbacks.h"
#include "gradient_host_fixture.h"

namespace {

// Quiet NaN for the compare cases on colours and positions.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

using GradientCallbacks = GradientHostTest;

TEST_F(GradientCallbacks, OnlyKnownSelectorsWithTheGradientRefconAreTaken) {
    struct Case {
        A_long selector;
        uint64_t refcon;
    };
    // Each case is refused for its selector (11, -1) or for a refcon that isn't GradientRefcon
    // (zero, one past it, another value), with selectors 0 and 3 otherwise known.
    const Case refused[] = {{11, GradientRefcon},
                            {-1, GradientRefcon},
                            {0, 0},
                            {0, GradientRefcon + 1},
                            {3, 0x4754484749524E45ull}};
    for (const Case& c : refused) {
        PF_ArbParamsExtra extra{};
        extra.which_function = c.selector;
        extra.u.new_func_params.refconPV = reinterpret_cast<void*>(c.refcon);
        PF_ArbitraryH value = nullptr;
        // Every case is sent with new-value parameters; value staying null and the ledger's made
        // count of zero show that no case wrote a handle.
        extra.u.new_func_params.arbPH = &value;
        EXPECT_EQ(values_.Send(extra), PF_Err_UNRECOGNIZED_PARAM_TYPE) << c.selector;
        EXPECT_EQ(value, nullptr);
    }
    EXPECT_EQ(host::HandleLedger::Instance().Counts().made, 0u);
}

TEST_F(GradientCallbacks, NewValueIsWhiteToWhite) {
    PF_ArbitraryH value = nullptr;
    ASSERT_EQ(values_.New(&value), PF_Err_NONE);
    ASSERT_NE(value, nullptr);
    // WhiteToWhite is two stops, at 0.0 and 1.0, the fixed form the flat-form test spells out byte
    // by byte.
    EXPECT_EQ(Stops(value), WhiteToWhite);
    Dispose(value);
}

TEST_F(GradientCallbacks, CopyHoldsTheSameStopsAndSharesNothing) {
    // Modes 0, 2 and 42 and distinct channels, so a copy that dropped or reset any field would
    // differ.
    const std::vector<FlatStop> stops = {{0.1f, 0, 0.1f, 0.2f, 0.3f, 0.4f},
                                         {0.6f, 2, 0.5f, 0.6f, 0.7f, 0.8f},
                                         {0.9f, 42, 1, 0, 1, 0}};
    PF_ArbitraryH source = Make(stops);
    PF_ArbitraryH copy = nullptr;
    ASSERT_EQ(values_.Copy(source, &copy), PF_Err_NONE);
    ASSERT_NE(copy, source);
    // The source goes first, so the copy is read only after the source is gone.
    Dispose(source);
    EXPECT_EQ(Stops(copy), stops);
    Dispose(copy);
}

TEST_F(GradientCallbacks, CopyOfNullSourceGivesTheDefaultValue) {
    PF_ArbitraryH copy = nullptr;
    // A null source is not an error: the copy gets the same value New makes.
    ASSERT_EQ(values_.Copy(nullptr, &copy), PF_Err_NONE);
    EXPECT_EQ(Stops(copy), WhiteToWhite);
    Dispose(copy);
}

TEST_F(GradientCallbacks, CopyWithoutAHandleFromTheHostDoesNothing) {
    PF_ArbitraryH source = Make(BlackToWhite);
    // Only the next handle request fails; Copy still answers PF_Err_NONE and leaves the out-handle
    // null rather than half filled.
    host::HandleLedger::Instance().FailNthNew(1);
    PF_ArbitraryH copy = nullptr;
    EXPECT_EQ(values_.Copy(source, &copy), PF_Err_NONE);
    EXPECT_EQ(copy, nullptr);
    Dispose(source);
}

TEST_F(GradientCallbacks, DisposeOfAnEmptyHandleFailsAndDisposesNothing) {
    const PF_Handle empty = host::HandleLedger::Instance().NewEmpty();
    // Answered as out of memory; the handle stays live, so the test frees it through the ledger.
    EXPECT_EQ(values_.Dispose(empty), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(host::HandleLedger::Instance().IsLive(empty));
    host::HandleLedger::Instance().Dispose(empty);
}

TEST_F(GradientCallbacks, FailuresOfTheHostAreAnsweredAndLeakNothing) {
    PF_ArbitraryH value = Make(BlackToWhite);
    PF_ArbitraryH out = nullptr;
    // No handle for the new value of a restore, a blend or a scan.
    for (int selector :
         {PF_Arbitrary_UNFLATTEN_FUNC, PF_Arbitrary_INTERP_FUNC, PF_Arbitrary_SCAN_FUNC}) {
        host::HandleLedger::Instance().FailNthNew(1);
        const char text[] = "Gradient";
        // Each call asks for one new handle and gets the failed one; the answer expected is out of
        // memory, from that failure, and out stays null.
        const PF_Err err =
            selector == PF_Arbitrary_UNFLATTEN_FUNC ? values_.Unflatten(text, 4, &out)
            : selector == PF_Arbitrary_INTERP_FUNC  ? values_.Interpolate(value, value, 0.5, &out)
                                                    : values_.Scan(text, sizeof text, &out);
        EXPECT_EQ(err, PF_Err_OUT_OF_MEMORY) << selector;
        EXPECT_EQ(out, nullptr);
    }
    // The handle suite missing: every selector answers 516.
    host::SuiteRegistry::Instance().SetMissing("PF Handle Suite", true);
    A_u_long size = 0;
    EXPECT_EQ(values_.FlatSize(value, &size), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(values_.New(&out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(values_.Dispose(value), PF_Err_BAD_CALLBACK_PARAM);
    // Restored before Dispose, which answers PF_Err_BAD_CALLBACK_PARAM while the suite is missing
    // and would leave value live.
    host::SuiteRegistry::Instance().SetMissing("PF Handle Suite", false);
    Dispose(value);
}

TEST_F(GradientCallbacks, NullLockOfTheNewValueHandsNothingOut) {
    // The first lock gives null: Scan answers out of memory, and the counts below show live back
    // at the start count and no lock still held.
    host::HandleLedger::Instance().FailNthLock(1);
    const char text[] = "Gradient";
    PF_ArbitraryH out = nullptr;
    EXPECT_EQ(values_.Scan(text, sizeof text, &out), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(out, nullptr);
    const host::HandleCounts counts = host::HandleLedger::Instance().Counts();
    EXPECT_EQ(counts.live, live_at_start_);
    EXPECT_EQ(counts.locked_now, 0u);
    // The lock that yielded null is answered by an unlock all the same.
    EXPECT_EQ(counts.misuses, 0u);
    // Clears the counts this test drove, after they are checked.
    host::HandleLedger::Instance().ResetCounts();
}

TEST_F(GradientCallbacks, MissingOutPlacesAreRefused) {
    PF_ArbitraryH value = Make(BlackToWhite);
    PF_ArbParamsExtra extra{};
    // extra{} leaves the result pointer null, so compare has nowhere to write and refuses with
    // PF_Err_BAD_CALLBACK_PARAM.
    extra.which_function = PF_Arbitrary_COMPARE_FUNC;
    extra.u.compare_func_params.refconPV = reinterpret_cast<void*>(GradientRefcon);
    extra.u.compare_func_params.a_arbH = value;
    extra.u.compare_func_params.b_arbH = value;
    EXPECT_EQ(values_.Send(extra), PF_Err_BAD_CALLBACK_PARAM);
    // 52 bytes is the right size for BlackToWhite, so only the null buffer is refused; each
    // missing out place has its own answer.
    EXPECT_EQ(values_.Flatten(value, 52, nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(values_.Print(value, 59, nullptr), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    Dispose(value);
}

// Interpolation: the value between two keyframes, stops paired by rank.
struct InterpolationCase {
    const char* name;
    // left and right are the keyframe values, t the blend amount, expected the stops the blended
    // value must hold.
    std::vector<FlatStop> left, right;
    double t;
    std::vector<FlatStop> expected;
};
// Shows only the name, so gtest prints the case instead of its bytes.
void PrintTo(const InterpolationCase& c, std::ostream* os) {
    *os << c.name;
}

class Interpolation : public GradientHostTest,
                      public ::testing::WithParamInterface<InterpolationCase> {};

TEST_P(Interpolation, GivesTheExpectedStops) {
    const InterpolationCase& c = GetParam();
    PF_ArbitraryH left = Make(c.left);
    PF_ArbitraryH right = Make(c.right);
    PF_ArbitraryH blend = nullptr;
    ASSERT_EQ(values_.Interpolate(left, right, c.t, &blend), PF_Err_NONE);
    EXPECT_EQ(Stops(blend), c.expected);
    for (PF_ArbitraryH value : {left, right, blend}) {
        Dispose(value);
    }
}

// Modes 0 and 2 on the left against 1 and 7 on the right show that the blend keeps the left modes.
const std::vector<FlatStop> Left2 = {{0.0f, 0, 0.2f, 0.4f, 0.6f, 1}, {0.8f, 2, 1, 0, 0, 0.5f}};
const std::vector<FlatStop> Right2 = {{0.1f, 1, 1, 1, 1, 1}, {1.0f, 7, 0, 1, 0, 1}};
// Three stops against Left2's two, so the third pairs with Left2's last stop: at 0.5, (0.8, mode
// 2, 1, 0, 0, 0.5) with (1.0, 0, 0, 1, 0) gives position 0.9, mode 2, colour 0.5, 0, 0.5, 0.25.
const std::vector<FlatStop> Right3 = {
    {0.2f, 1, 0, 0, 0, 1}, {0.4f, 1, 1, 1, 1, 1}, {1.0f, 1, 0, 0, 1, 0}};

// An empty side acts as opaque black at the other side's position, with mode 1 when the left is
// empty and the left's mode otherwise. In EqualPositionsMergeLastWins at t = 1, the third left
// stop pairs with the right's 0.7 and overwrites the second pair's stop at 0.7, leaving mode 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Interpolation,
    ::testing::Values(
        InterpolationCase{"AtZeroTheLeftValue", Left2, Right2, 0.0, Left2},
        InterpolationCase{"AtOneTheRightStopsWithTheLeftModes",
                          Left2,
                          Right2,
                          1.0,
                          {{0.1f, 0, 1, 1, 1, 1}, {1.0f, 2, 0, 1, 0, 1}}},
        // The third right stop lands on the last left stop and rewrites it unchanged.
        InterpolationCase{"ExtraRightStopAtZeroKeepsTheLeftValue", Left2, Right3, 0.0, Left2},
        InterpolationCase{"ByRankNotByPosition",
                          Left2,
                          Right3,
                          0.5,
                          {{0.1f, 0, 0.1f, 0.2f, 0.3f, 1},
                           {0.6f, 2, 1, 0.5f, 0.5f, 0.75f},
                           {0.9f, 2, 0.5f, 0, 0.5f, 0.25f}}},
        InterpolationCase{"ExtraLeftStopsPairWithTheLastRightStop",
                          Right3,
                          Left2,
                          0.5,
                          {{0.1f, 1, 0.1f, 0.2f, 0.3f, 1},
                           {0.6f, 1, 1, 0.5f, 0.5f, 0.75f},
                           {0.9f, 1, 0.5f, 0, 0.5f, 0.25f}}},
        InterpolationCase{"FromEmptyAsOpaqueBlackSin",
                          {},
                          {{0.5f, 2, 1, 1, 1, 1}},
                          0.5,
                          {{0.5f, 1, 0.5f, 0.5f, 0.5f, 1}}},
        InterpolationCase{"ToEmptyAsOpaqueBlackKeepingModes",
                          {{0.5f, 2, 1, 0.5f, 0, 0.5f}},
                          {},
                          0.5,
                          {{0.5f, 2, 0.5f, 0.25f, 0, 0.75f}}},
        InterpolationCase{"BothEmpty", {}, {}, 0.3, {}},
        // 0.03 * 0.7 + 0.03 * 0.3 is not 0.03 in float: the formula as written.
        InterpolationCase{"PositionFormulaAsWritten",
                          {},
                          {{0.03f, 1, 0, 0, 0, 1}},
                          0.3,
                          {{0.0300000012f, 1, 0, 0, 0, 1}}},
        // At 1 the extra left stop lands on the last pair's position: the later write wins.
        InterpolationCase{"EqualPositionsMergeLastWins",
                          {{0.0f, 0, 0, 0, 0, 1}, {0.5f, 1, 0, 0, 0, 1}, {1.0f, 2, 0, 0, 0, 1}},
                          {{0.3f, 1, 1, 0, 0, 1}, {0.7f, 1, 0, 1, 0, 1}},
                          1.0,
                          {{0.3f, 0, 1, 0, 0, 1}, {0.7f, 2, 0, 1, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compare: equal exactly when both have stops at the same positions with the same modes and
// colours within the tolerance.
struct CompareCase {
    const char* name;
    std::vector<FlatStop> a, b;
    PF_ArbCompareResult expected;
};
void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.name;
}

class Compare : public GradientHostTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(Compare, AnswersEqualOrNotEqual) {
    const CompareCase& c = GetParam();
    PF_ArbitraryH a = Make(c.a);
    PF_ArbitraryH b = Make(c.b);
    // -1 is neither PF_ArbCompare_EQUAL nor PF_ArbCompare_NOT_EQUAL, so a result left unwritten
    // fails the check.
    PF_ArbCompareResult result = -1;
    ASSERT_EQ(values_.Compare(a, b, &result), PF_Err_NONE);
    EXPECT_EQ(result, c.expected);
    // Run again with the arguments swapped: the answer must not depend on order.
    ASSERT_EQ(values_.Compare(b, a, &result), PF_Err_NONE);
    EXPECT_EQ(result, c.expected) << "swapped";
    Dispose(a);
    Dispose(b);
}

// Opaque stop where only position, red and mode vary; mode 1 unless given.
FlatStop At(float position, float r = 0, int32_t mode = 1) {
    return {position, mode, r, 0, 0, 1};
}

// Colours count as equal within a tolerance that takes 1e-4 in red but not 2e-4, and a NaN
// difference passes; positions must match exactly, the next float up already differing, though two
// NaN positions compare equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compare,
    ::testing::Values(
        CompareCase{"Same", BlackToWhite, BlackToWhite, PF_ArbCompare_EQUAL},
        CompareCase{"BothEmpty", {}, {}, PF_ArbCompare_EQUAL},
        CompareCase{"WithinTolerance", {At(0.5f, 0)}, {At(0.5f, 1e-4f)}, PF_ArbCompare_EQUAL},
        CompareCase{"BeyondTolerance", {At(0.5f, 0)}, {At(0.5f, 2e-4f)}, PF_ArbCompare_NOT_EQUAL},
        CompareCase{"NotANumberDifferenceCountsAsEqual",
                    {At(0.5f, 0)},
                    {At(0.5f, NaN)},
                    PF_ArbCompare_EQUAL},
        CompareCase{
            "NotANumberPositionAgainstANumber", {At(NaN)}, {At(0.5f)}, PF_ArbCompare_NOT_EQUAL},
        CompareCase{"NotANumberPositionsAgainstEachOther",
                    {At(NaN, 0.25f)},
                    {At(NaN, 0.25f)},
                    PF_ArbCompare_EQUAL},
        CompareCase{"NextFloatPosition",
                    {At(0.5f)},
                    {At(std::nextafter(0.5f, 1.0f))},
                    PF_ArbCompare_NOT_EQUAL},
        CompareCase{"OtherMode", {At(0.5f, 0, 0)}, {At(0.5f, 0, 1)}, PF_ArbCompare_NOT_EQUAL},
        CompareCase{"OtherCount", BlackToWhite, {At(0.0f)}, PF_ArbCompare_NOT_EQUAL},
        CompareCase{"AlphaCounts",
                    {{0.5f, 1, 0, 0, 0, 1}},
                    {{0.5f, 1, 0, 0, 0, 0.5f}},
                    PF_ArbCompare_NOT_EQUAL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
