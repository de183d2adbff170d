// Clicks in a gradient control: hit testing, mode changes, new stops, the colour picker and
// the flags each outcome leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor_fixture.h"

namespace {

// Mode 0 at the first stop blends the segment linearly, so its middle is grey 0.5, as a case below
// expects.
const std::vector<FlatStop> BlackLinearToWhite = {Stop(0.0f, 0, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)};

class EditorClickTest : public EditorTest {};

TEST_F(EditorClickTest, BothEdgesOfTheControlCountAsInside) {
    struct Case {
        int h;
        bool handled;
    };
    // Stops at both ends lie 6 pixels inside either edge, within the hit radius.
    for (const Case c : {Case{0, true}, Case{150, true}, Case{-1, false}, Case{151, false}}) {
        // Columns -1 and 151 lie outside the 150-pixel control and go unhandled, even though -1 is
        // only 7 pixels from the first stop.
        Use(BlackToWhite);
        EXPECT_EQ(Events().Click(PF_Point{c.h, 10}), PF_Err_NONE);
        EXPECT_EQ(Handled(), c.handled) << "h = " << c.h;
        EXPECT_EQ(Events().PressOpen(), c.handled) << "h = " << c.h;
        EXPECT_FALSE(Changed());
    }
}

TEST_F(EditorClickTest, HitRadiusIsStrictAtWidth138) {
    // The stop at position 0 sits at bar column 0, so OverBar(n) lies n pixels from it.
    Use({Stop(0.0f, 1, 0, 0, 0)});
    EXPECT_EQ(Events().Click(OverBar(9)), PF_Err_NONE);
    EXPECT_TRUE(Handled()) << "9 pixels from the stop";
    EXPECT_EQ(Events().Click(OverBar(10)), PF_Err_NONE);
    EXPECT_FALSE(Handled()) << "10 pixels: the distance equals the radius";
    EXPECT_FALSE(Events().PressOpen());
}

TEST_F(EditorClickTest, LowerOfTwoStopsWithinTheRadiusWins) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(0.5f, 0, 1, 0, 0), Stop(0.55f, 2, 0, 1, 0),
         Stop(1.0f, 1, 1, 1, 1)});
    // Column 75 is 6 pixels from the stop at 0.5 and under 1 pixel from the one at 0.55.
    ASSERT_EQ(Events().Click(OverBar(75)), PF_Err_NONE);
    ASSERT_TRUE(Handled());
    // Both stops lie within 10 pixels, yet index 1 wins over the nearer index 2: the first stop in
    // order within the radius is taken, not the nearest.
    const GradientDragState state = DragState();
    EXPECT_EQ(state.stop_index, 1);
    EXPECT_EQ(state.mode, 0);
    EXPECT_EQ(state.r, 1.0f);
    EXPECT_EQ(state.g, 0.0f);
}

TEST_F(EditorClickTest, SingleClickOnAStopStartsADragWithoutChangingTheValue) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(0.5f, 2, 0.25f, 0.5f, 0.75f, 0.5f), Stop(1.0f, 1, 1, 1, 1)});
    const std::vector<FlatStop> before = Value();
    // Three pixels right of the marker column 6 + trunc(0.5 x 138) = 75.
    ASSERT_EQ(Events().Click(PF_Point{78, 45}), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_FALSE(Changed());
    // send_drag asks the host to send the drag events that follow.
    EXPECT_EQ(Events().LastEvent().u.do_click.send_drag, 1);
    const GradientDragState state = DragState();
    // The offset is the marker column minus the click column: 75 - 78 = -3.
    EXPECT_EQ(state.grab_offset, -3);
    EXPECT_EQ(state.stop_index, 1);
    EXPECT_EQ(state.mode, 2);
    EXPECT_EQ(state.r, 0.25f);
    EXPECT_EQ(state.g, 0.5f);
    EXPECT_EQ(state.b, 0.75f);
    EXPECT_EQ(state.a, 0.5f);
    EXPECT_EQ(Value(), before);
}

TEST_F(EditorClickTest, CtrlClickCyclesTheModeAndLeavesUnnamedModes) {
    struct Case {
        int32_t mode, next;
    };
    // Named modes cycle 0, 1, 2 and back to 0; mode 7 stays 7, yet the click still reports a
    // change.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{7, 7}}) {
        Use({Stop(0.5f, c.mode, 1, 0, 0)});
        // OverBar(69) is the middle of the bar, the column of a stop at position 0.5 (0.5 × 138 =
        // 69).
        ASSERT_EQ(Events().Click(OverBar(69), 1, PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
        EXPECT_TRUE(Handled()) << "mode " << c.mode;
        EXPECT_TRUE(Changed()) << "mode " << c.mode;
        EXPECT_FALSE(Events().PressOpen());
        EXPECT_EQ(Value(), (std::vector<FlatStop>{Stop(0.5f, c.next, 1, 0, 0)}));
    }
}

TEST_F(EditorClickTest, CtrlClickBesideEveryStopDoesNothing) {
    Use(BlackToWhite);
    // Column 69 is 69 pixels from either stop, far outside the radius.
    ASSERT_EQ(Events().Click(OverBar(69), 1, PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    EXPECT_FALSE(Handled());
    EXPECT_FALSE(Changed());
    EXPECT_EQ(Value(), BlackToWhite);
}

TEST_F(EditorClickTest, CtrlDoubleClickOnlyChangesTheMode) {
    Use(BlackToWhite);
    // BlackToWhite's first stop has mode 1, so one Ctrl-click makes it 2; the double click adds no
    // stop and asks for no colour.
    ASSERT_EQ(Events().Click(OverBar(0), 2, PF_Mod_CMD_CTRL_KEY), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(host::AppSuite::Instance().PickerRequests().empty());
    EXPECT_EQ(Value()[0].mode, 2);
}

TEST_F(EditorClickTest, DoubleClickBesideTheStopsAddsTheGradientsColourThere) {
    // The bar's width in pixels; a stop added at bar column c sits at position c / w.
    const float w = 138.0f;
    struct Case {
        const char* where;
        std::vector<FlatStop> stops;
        int column;
        FlatStop added;
    };
    // With no stops, the added stop is opaque black with mode 1. Before the first stop or after
    // the last, it copies that stop, mode and alpha included, and its position is not clamped: the
    // control's left edge gives -6 / 138. Inside a mode 2 segment it keeps the left stop's colour
    // and mode. Elsewhere it takes the blended colour with mode 1, and mode 7 blends as 0 does.
    const Case cases[] = {
        {"no stops", {}, 69, Stop(0.5f, 1, 0, 0, 0, 1)},
        {"between black linear and white", BlackLinearToWhite, 69, Stop(0.5f, 1, 0.5f, 0.5f, 0.5f)},
        {"before the first stop (left edge of the control)",
         {Stop(0.5f, 2, 1, 0, 0, 0.5f)},
         -6,
         Stop(-6 / w, 2, 1, 0, 0, 0.5f)},
        {"after the last stop", {Stop(0.25f, 0, 0, 1, 0)}, 138, Stop(1.0f, 0, 0, 1, 0)},
        {"inside an edge segment",
         {Stop(0.0f, 2, 0, 0, 1), Stop(1.0f, 0, 1, 1, 1)},
         100,
         Stop(100 / w, 2, 0, 0, 1)},
        {"inside a segment of mode 7 (blends linearly, reports no mode)",
         {Stop(0.0f, 7, 0, 0, 0), Stop(1.0f, 0, 1, 1, 1)},
         69,
         Stop(0.5f, 1, 0.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases) {
        Use(c.stops);
        ASSERT_EQ(Events().Click(OverBar(c.column), 2), PF_Err_NONE) << c.where;
        EXPECT_TRUE(Handled()) << c.where;
        EXPECT_TRUE(Changed()) << c.where;
        std::vector<FlatStop> expected = c.stops;
        expected.push_back(c.added);
        // The added stop is expected in position order among the old ones.
        std::sort(expected.begin(), expected.end(),
                  [](const FlatStop& a, const FlatStop& b) { return a.position < b.position; });
        EXPECT_EQ(Value(), expected) << c.where;
    }
}

// A stored value may hold a stop at a position that is not a number: no click hits it, and a
// double click beside it reports a change only when the value did change.
TEST_F(EditorClickTest, DoubleClickBesideAStopAtNotANumberReportsWhatItDid) {
    const FlatStop nan = Stop(std::numeric_limits<float>::quiet_NaN(), 0, 1, 0, 0);
    for (const int column : {0, 69, 138}) {
        Use({nan});
        ASSERT_EQ(Events().Click(OverBar(column), 2), PF_Err_NONE);
        EXPECT_TRUE(Handled()) << column;
        EXPECT_TRUE(host::AppSuite::Instance().PickerRequests().empty()) << column;
        const std::vector<FlatStop> after = Value();
        // Changed() must agree with whether the value itself changed.
        EXPECT_EQ(Changed(), after != std::vector<FlatStop>{nan}) << column;
        // The stop at not-a-number survives every double click.
        EXPECT_NE(std::find(after.begin(), after.end(), nan), after.end()) << column;
    }
}

TEST_F(EditorClickTest, DoubleClickInASinSegmentTakesTheEasedBlend) {
    Use(BlackToWhite);
    ASSERT_EQ(Events().Click(OverBar(34), 2), PF_Err_NONE);
    const std::vector<FlatStop> stops = Value();
    ASSERT_EQ(stops.size(), 3u);
    // The new stop sits at the position of bar column 34, 34 / 138 ≈ 0.246, and takes mode 1, as
    // stops added in blended segments do.
    EXPECT_EQ(stops[1].position, 34.0f / 138.0f);
    EXPECT_EQ(stops[1].mode, 1);
    // The eased weight at w = 34/138 is below the linear one.
    EXPECT_GT(stops[1].r, 0.15f);
    EXPECT_LT(stops[1].r, 34.0f / 138.0f);
}

TEST_F(EditorClickTest, DoubleClickAtTheLeftEdgeOpensThePickerForAStopAtZero) {
    Use({Stop(0.0f, 1, 0.25f, 0.5f, 0.75f, 0.5f), Stop(1.0f, 1, 1, 1, 1)});
    // PF_PixelFloat holds alpha first: alpha 0.125, red 1, green 0, blue 0.5.
    host::AppSuite::Instance().QueuePickerAnswer(
        host::PickerAnswer::Chosen(PF_PixelFloat{0.125f, 1.0f, 0.0f, 0.5f}));
    // Column 0 of the control is 6 pixels from the stop at 0, within the radius, so the double
    // click opens the picker for that stop.
    ASSERT_EQ(Events().Click(PF_Point{0, 10}, 2), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_TRUE(Changed());
    const std::vector<host::PickerRequest> requests = host::AppSuite::Instance().PickerRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Gradient Color");
    // The request carries the stop's colour, including its alpha of 0.5.
    EXPECT_EQ(requests[0].sample.alpha, 0.5f);
    EXPECT_EQ(requests[0].sample.red, 0.25f);
    EXPECT_EQ(requests[0].sample.green, 0.5f);
    EXPECT_EQ(requests[0].sample.blue, 0.75f);
    EXPECT_EQ(requests[0].use_ws_to_monitor_xform, 0);
    // The chosen colour's alpha is ignored.
    EXPECT_EQ(Value(), (std::vector<FlatStop>{Stop(0.0f, 1, 1.0f, 0.0f, 0.5f, 0.5f),
                                              Stop(1.0f, 1, 1, 1, 1)}));
    // The app suite was acquired once, for the picker.
    EXPECT_EQ(host::SuiteRegistry::Instance().Acquisitions(kPFAppSuite), 1u);
}

TEST_F(EditorClickTest, ColourPickerOutcomes) {
    struct Case {
        const char* outcome;
        host::PickerAnswer answer;
        const char* missing_suite;
        const char* failing_release;
        PF_Err result;
        bool changed, handled;
        float red;
        const char* message;
    };
    // Alpha 1, red 0.5, green 0.5, blue 0.5.
    const PF_PixelFloat chosen{1.0f, 0.5f, 0.5f, 0.5f};
    // A cancel is handled without a change, and a picker error is returned unhandled. A missing
    // app suite fails before any colour is taken. A failing release still returns its error, after
    // the colour has been taken when one was chosen, but a picker error's own code outranks the
    // release's.
    const Case cases[] = {
        {"cancelled", host::PickerAnswer::Cancelled(), nullptr, nullptr, PF_Err_NONE, false, true,
         0.0f, ""},
        {"picker error", host::PickerAnswer::Failed(PF_Err_INTERNAL_STRUCT_DAMAGED), nullptr,
         nullptr, PF_Err_INTERNAL_STRUCT_DAMAGED, false, false, 0.0f, ""},
        {"suite missing", host::PickerAnswer::Chosen(chosen), kPFAppSuite, nullptr,
         PF_Err_BAD_CALLBACK_PARAM, false, false, 0.0f, "Not able to acquire AEFX Suite."},
        {"release fails after the colour was taken", host::PickerAnswer::Chosen(chosen), nullptr,
         kPFAppSuite, PF_Err_BAD_CALLBACK_PARAM, true, false, 0.5f,
         "Not able to release AEFX Suite."},
        {"release fails after a picker error", host::PickerAnswer::Failed(7), nullptr, kPFAppSuite,
         7, false, false, 0.0f, "Not able to release AEFX Suite."},
    };
    for (const Case& c : cases) {
        Use(BlackToWhite);
        host::AppSuite::Instance().ResetControls();
        host::AppSuite::Instance().QueuePickerAnswer(c.answer);
        if (c.missing_suite != nullptr) {
            host::SuiteRegistry::Instance().SetMissing(c.missing_suite, true);
        }
        if (c.failing_release != nullptr) {
            host::SuiteRegistry::Instance().SetReleaseFails(c.failing_release, true);
        }
        EXPECT_EQ(Events().Click(OverBar(0), 2), c.result) << c.outcome;
        // The controls are reset at once, so the checks below and the next case run with every
        // suite present.
        host::SuiteRegistry::Instance().ResetControls();
        EXPECT_EQ(Changed(), c.changed) << c.outcome;
        EXPECT_EQ(Handled(), c.handled) << c.outcome;
        EXPECT_EQ(Value()[0].r, c.red) << c.outcome;
        EXPECT_EQ(Value()[0].a, 1.0f) << c.outcome;
        EXPECT_EQ(Message(), c.message) << c.outcome;
        // The message shows exactly when one was set.
        EXPECT_EQ(ShowsMessage(), *c.message != '\0') << c.outcome;
        ExpectNothingOutstanding(1);
    }
}

TEST_F(EditorClickTest, TripleClickIsHandledAndChangesNothing) {
    Use(BlackToWhite);
    // Three clicks on the stop at 0 give no drag, no picker and no change, yet the event counts as
    // handled.
    ASSERT_EQ(Events().Click(OverBar(0), 3), PF_Err_NONE);
    EXPECT_TRUE(Handled());
    EXPECT_FALSE(Changed());
    EXPECT_FALSE(Events().PressOpen());
    EXPECT_TRUE(host::AppSuite::Instance().PickerRequests().empty());
    EXPECT_EQ(Value(), BlackToWhite);
}

TEST_F(EditorClickTest, ClicksOutsideTheControlAreaOrInANarrowControlTouchNothing) {
    Use(BlackToWhite);
    // The click lands in the parameter's title, not in its control area.
    Events().SetArea(PF_EA_PARAM_TITLE);
    const size_t locks = host::HandleLedger::Instance().Counts().locked;
    const size_t acquired = host::SuiteRegistry::Instance().Acquisitions(kPFHandleSuite);
    ASSERT_EQ(Events().Click(OverBar(0), 2), PF_Err_NONE);
    EXPECT_FALSE(Handled());
    // Neither a lock nor a handle-suite acquisition happened, so the value was never reached.
    EXPECT_EQ(host::HandleLedger::Instance().Counts().locked, locks) << "the value was locked";
    EXPECT_EQ(host::SuiteRegistry::Instance().Acquisitions(kPFHandleSuite), acquired);

    // 12 pixels wide: no bar at all.
    Use(BlackToWhite, PF_Rect{0, 0, 12, 50});
    for (const A_long clicks : {1, 2}) {
        ASSERT_EQ(Events().Click(PF_Point{6, 10}, clicks), PF_Err_NONE);
        EXPECT_FALSE(Handled());
        EXPECT_FALSE(Changed());
    }
    EXPECT_EQ(Value(), BlackToWhite);
}

TEST_F(EditorClickTest, HostFailuresAreAnsweredAndGiveEverythingBack) {
    Use(BlackToWhite);
    // A handle without contents: its lock gives no memory.
    const PF_Handle empty = host::HandleLedger::Instance().NewEmpty();
    params_[Index].u.arb_d.value = empty;
    EXPECT_EQ(Events().Click(OverBar(0), 2), PF_Err_OUT_OF_MEMORY);
    EXPECT_FALSE(Handled());
    // The real value is put back and the empty handle disposed, so the next part starts from
    // BlackToWhite.
    params_[Index].u.arb_d.value = value_;
    host::HandleLedger::Instance().Dispose(empty);

    // Without the handle suite the click cannot reach the value: it returns
    // PF_Err_BAD_CALLBACK_PARAM, requests no picker and changes nothing.
    host::SuiteRegistry::Instance().SetMissing(kPFHandleSuite, true);
    EXPECT_EQ(Events().Click(OverBar(0), 2), PF_Err_BAD_CALLBACK_PARAM);
    host::SuiteRegistry::Instance().ResetControls();
    EXPECT_FALSE(Handled());
    EXPECT_TRUE(host::AppSuite::Instance().PickerRequests().empty());
    EXPECT_EQ(Value(), BlackToWhite);
    ExpectNothingOutstanding(1);
}

}  // namespace
