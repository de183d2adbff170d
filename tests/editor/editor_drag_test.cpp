// Drags of a stop picked up by a click: along the bar, past its ends, onto occupied
// positions, below the control and back.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "editor_fixture.h"

namespace {

class EditorDragTest : public EditorTest {
  protected:
    // Picks up the stop whose marker column is `column` of the bar, clicking right on it.
    void PickUp(int column) {
        // Clicking exactly on the marker column gives a grab offset of zero. PressOpen must still
        // be true afterwards, so the Drag and EndPress events that follow count as part of this
        // press.
        ASSERT_EQ(Events().Click(OverBar(column)), PF_Err_NONE);
        ASSERT_TRUE(Events().PressOpen());
    }
    // Keeps only each stop's position, in the value's order. The cases can then check placement
    // and ordering without restating colours and modes.
    std::vector<float> Positions() {
        std::vector<float> positions;
        for (const FlatStop& stop : Value()) {
            positions.push_back(stop.position);
        }
        return positions;
    }
    // A drag event as the host sends it, carrying `state` as the press left it.
    static PF_EventExtra DragTo(PF_Point point, const GradientDragState& state) {
        // Zero-initialising the event leaves every field the test does not set at zero.
        PF_EventExtra event{};
        event.e_type = PF_Event_DRAG;
        event.u.do_click.screen_point = point;
        event.u.do_click.send_drag = 1;
        // The state is copied byte for byte into continue_refcon. This lets the tests below give
        // the handler any stop index, including invalid ones, without a click picking a stop
        // first.
        std::memcpy(event.u.do_click.continue_refcon, &state, sizeof state);
        return event;
    }
};

// The bar is 138 columns wide, so column 100 sets the position to 100/138. That is about 0.725,
// which still lies between the neighbours at 0 and 1, so the dragged stop keeps index 1.
TEST_F(EditorDragTest, StopFollowsThePointerAndNeverMarksTheEventHandled) {
    const FlatStop red = Stop(0.25f, 2, 1, 0, 0, 0.5f);
    Use({Stop(0.0f, 1, 0, 0, 0), red, Stop(1.0f, 1, 1, 1, 1)});
    PickUp(34);  // trunc(0.25 x 138) = 34
    // A drag that moves the stop reports Changed but leaves the event unhandled. Handled stays
    // false on release as well.
    ASSERT_EQ(Events().Drag(OverBar(100)), PF_Err_NONE);
    EXPECT_TRUE(Changed());
    EXPECT_FALSE(Handled());
    EXPECT_EQ(DragState().stop_index, 1);
    ASSERT_EQ(Events().EndPress(OverBar(100)), PF_Err_NONE);
    EXPECT_FALSE(Changed()) << "already at the target";
    EXPECT_FALSE(Handled());
    FlatStop moved = red;
    // The position is the pointer column divided by the 138-column bar width.
    moved.position = 100.0f / 138.0f;
    EXPECT_EQ(Value(),
              (std::vector<FlatStop>{Stop(0.0f, 1, 0, 0, 0), moved, Stop(1.0f, 1, 1, 1, 1)}));
}

// Column 69 is trunc(0.5 x 138). The click lands 3 pixels to its right, and that offset is kept: a
// pointer at column 100 puts the stop at column 97, giving 97/138.
TEST_F(EditorDragTest, DraggedStopKeepsItsGrabOffsetFromThePointer) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(0.5f, 0, 1, 0, 0), Stop(1.0f, 1, 1, 1, 1)});
    ASSERT_EQ(Events().Click(OverBar(72)), PF_Err_NONE);  // 3 pixels right of column 69
    ASSERT_EQ(Events().Drag(OverBar(100)), PF_Err_NONE);
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 97.0f / 138.0f, 1.0f}));
}

TEST_F(EditorDragTest, PastTheEndsAndOntoOccupiedPositions) {
    struct Case {
        const char* what;
        std::vector<FlatStop> stops;
        int picked_column;
        int pointer_column;
        std::vector<float> positions;
    };
    // The cases show that a stop dragged onto an occupied position is placed 0.001 below it. At 0,
    // where below would leave the bar, it goes 0.001 above instead.
    const float nudged_down_from_1 = 1.0f - 0.001f;
    const float nudged_down_from_half = 0.5f - 0.001f;
    // Pointer columns 200 and -50 lie past the bar's ends and are clamped to positions 1 and 0.
    // Expected positions are listed in ascending order, so in the last case the dragged stop
    // (picked at 0.8) ends up first.
    const Case cases[] = {
        {"past the right end", {Stop(0.25f, 1, 1, 0, 0)}, 34, 200, {1.0f}},
        {"past the left end", {Stop(0.25f, 1, 1, 0, 0)}, 34, -50, {0.0f}},
        {"past the right end onto a stop at 1",
         {Stop(0.25f, 1, 1, 0, 0), Stop(1.0f, 1, 1, 1, 1)},
         34,
         200,
         {nudged_down_from_1, 1.0f}},
        {"past the left end onto a stop at 0",
         {Stop(0.0f, 1, 0, 0, 0), Stop(0.25f, 1, 1, 0, 0)},
         34,
         -50,
         {0.0f, 0.001f}},
        {"onto a stop at 0.5",
         {Stop(0.5f, 1, 0, 0, 0), Stop(0.8f, 1, 1, 0, 0)},
         110,  // trunc(0.8 x 138) = 110
         69,
         {nudged_down_from_half, 0.5f}},
    };
    // Each case reloads its own stops and picks up a stop again, so no case depends on the one
    // before it.
    for (const Case& c : cases) {
        Use(c.stops);
        PickUp(c.picked_column);
        ASSERT_EQ(Events().Drag(OverBar(c.pointer_column)), PF_Err_NONE) << c.what;
        EXPECT_TRUE(Changed()) << c.what;
        EXPECT_EQ(Positions(), c.positions) << c.what;
    }
}

// OverBar's second argument is the pointer row. Row 51 is below the control's bottom at 50, so the
// stop is taken out of the value and the drag state records RemovedStop instead of an index.
TEST_F(EditorDragTest, StopLeavesBelowTheControlAndComesBackWithItsColourAndMode) {
    const FlatStop blue = Stop(0.25f, 0, 0, 0, 1, 0.75f);
    Use({Stop(0.0f, 1, 0, 0, 0), blue, Stop(1.0f, 1, 1, 1, 1)});
    PickUp(34);
    ASSERT_EQ(Events().Drag(OverBar(50, 51)), PF_Err_NONE);  // bottom is 50: below
    EXPECT_TRUE(Changed());
    EXPECT_EQ(DragState().stop_index, RemovedStop);
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 1.0f}));

    // While the stop is removed, a further move below the control leaves the value as it is.
    ASSERT_EQ(Events().Drag(OverBar(60, 51)), PF_Err_NONE);
    EXPECT_FALSE(Changed()) << "already removed";
    // Column 69 is 0.5 of the bar. The stop is inserted again there at index 1, keeping the
    // colour, mode and alpha the press carried.
    ASSERT_EQ(Events().Drag(OverBar(69, 50)), PF_Err_NONE);  // on the bottom edge: inside
    EXPECT_TRUE(Changed());
    EXPECT_EQ(DragState().stop_index, 1);
    FlatStop back = blue;
    back.position = 0.5f;
    EXPECT_EQ(Value(),
              (std::vector<FlatStop>{Stop(0.0f, 1, 0, 0, 0), back, Stop(1.0f, 1, 1, 1, 1)}));

    // Straight down from where it is, the target is unchanged and the stop stays.
    ASSERT_EQ(Events().Drag(OverBar(69, 80)), PF_Err_NONE);
    EXPECT_FALSE(Changed());
    // Released below the control elsewhere: the stop is gone for good.
    ASSERT_EQ(Events().EndPress(OverBar(80, 80)), PF_Err_NONE);
    // Releasing below the control at a column other than the stop's own makes the removal final
    // and closes the press.
    EXPECT_TRUE(Changed());
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FALSE(Events().PressOpen());
}

// A stop at 0 dragged straight down keeps target 0, which matches its position, so nothing
// changes. Clamping column -20 also gives 0. Only at column 5, where the target becomes 5/138 and
// differs from the position, does being below the control remove the stop.
TEST_F(EditorDragTest, StraightDownFromAnEndStopRemovesItOnlyAfterAMoveAlongTheBar) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)});
    PickUp(0);
    ASSERT_EQ(Events().Drag(OverBar(0, 90)), PF_Err_NONE);
    EXPECT_FALSE(Changed());
    EXPECT_EQ(DragState().stop_index, 0);
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 1.0f}));
    ASSERT_EQ(Events().Drag(OverBar(-20, 90)), PF_Err_NONE);
    EXPECT_FALSE(Changed()) << "held to 0 the target is still the stop's position";
    ASSERT_EQ(Events().Drag(OverBar(5, 90)), PF_Err_NONE);
    EXPECT_TRUE(Changed());
    EXPECT_EQ(Positions(), (std::vector<float>{1.0f}));
}

// The event is sent as a click with send_drag set. The recorded event ends up typed as a drag and
// moves the stop as a drag would. No picker request is recorded and the event stays unhandled.
TEST_F(EditorDragTest, LaterEventsOfThePressMayArriveAsClicksWithSendDragSet) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(0.5f, 0, 1, 0, 0), Stop(1.0f, 1, 1, 1, 1)});
    PickUp(69);
    ASSERT_EQ(Events().Drag(OverBar(100), /*as_click=*/true), PF_Err_NONE);
    EXPECT_EQ(Events().LastEvent().e_type, PF_Event_DRAG);
    EXPECT_TRUE(Changed());
    EXPECT_FALSE(Handled());
    EXPECT_TRUE(host::AppSuite::Instance().PickerRequests().empty());
    EXPECT_EQ(Positions(), (std::vector<float>{0.0f, 100.0f / 138.0f, 1.0f}));
}

// Each case builds the drag state directly, so the stop index can name nothing valid. Index 2 is
// past the two stops. The 12-pixel-wide frame leaves a bar of width 0. In every case the value
// must stay exactly as it was.
TEST_F(EditorDragTest, DragsThatCannotApplyChangeNothing) {
    const std::vector<FlatStop> stops = {Stop(0.0f, 1, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)};
    struct Case {
        const char* what;
        int32_t stop_index;
        PF_EffectArea area;
        PF_Rect frame;
    };
    const Case cases[] = {
        {"index past the stops", 2, PF_EA_CONTROL, Frame150x50},
        {"negative index other than removed", -2, PF_EA_CONTROL, Frame150x50},
        {"outside the control area", 0, PF_EA_PARAM_TITLE, Frame150x50},
        {"control without a bar", 0, PF_EA_CONTROL, PF_Rect{0, 0, 12, 50}},
    };
    for (const Case& c : cases) {
        Use(stops, c.frame);
        Events().SetArea(c.area);
        // DragTo places c.stop_index in the state's stop_index field, the field DragState()
        // reports in the tests above.
        PF_EventExtra event = DragTo(OverBar(69), {0, c.stop_index, 1, 1, 0, 0, 1});
        EXPECT_EQ(Events().Send(event), PF_Err_NONE) << c.what;
        EXPECT_FALSE(Changed()) << c.what;
        EXPECT_FALSE(Handled()) << c.what;
        EXPECT_EQ(Value(), stops) << c.what;
    }
}

// A stored value may hold a stop at a position that is not a number. Such a position is never
// exactly the target: the drag ends, and it reports a change only when the value changed.
TEST_F(EditorDragTest, StopsAtNotANumberNeverMatchTheTarget) {
    // The value holds a single stop whose position is a quiet NaN.
    const FlatStop nan = Stop(std::numeric_limits<float>::quiet_NaN(), 0, 1, 0, 0);
    struct Case {
        const char* what;
        int32_t stop_index;
        std::vector<FlatStop> value;  // expected afterwards
    };
    const Case cases[] = {
        {"the dragged stop comes back from below the control", RemovedStop, {nan}},
        {"the index names the stop at not a number", 0, {Stop(0.5f, 1, 0, 0, 1, 0.5f)}},
    };
    // Each case starts from the single NaN stop and drags to column 69, which is position 0.5.
    for (const Case& c : cases) {
        Use({nan});
        PF_EventExtra event = DragTo(OverBar(69), {0, c.stop_index, 1, 0, 0, 1, 0.5f});
        ASSERT_EQ(Events().Send(event), PF_Err_NONE) << c.what;
        const std::vector<FlatStop> after = Value();
        EXPECT_EQ(after, c.value) << c.what;
        // Changed must be true exactly when the resulting value differs from the starting one.
        EXPECT_EQ(Changed(), after != std::vector<FlatStop>{nan}) << c.what;
        EXPECT_FALSE(Handled()) << c.what;
    }
}

// The value's handle is swapped for one without memory, so the drag cannot read the stops and
// answers PF_Err_OUT_OF_MEMORY.
TEST_F(EditorDragTest, ValueWithoutMemoryAnswersOutOfMemory) {
    Use({Stop(0.0f, 1, 0, 0, 0), Stop(1.0f, 1, 1, 1, 1)});
    PickUp(0);
    const PF_Handle empty = host::HandleLedger::Instance().NewEmpty();
    params_[Index].u.arb_d.value = empty;
    EXPECT_EQ(Events().Drag(OverBar(50)), PF_Err_OUT_OF_MEMORY);
    // The fixture's own handle goes back before the empty one is disposed, so the check below
    // finds nothing outstanding.
    params_[Index].u.arb_d.value = value_;
    host::HandleLedger::Instance().Dispose(empty);
    EXPECT_FALSE(Changed());
    ExpectNothingOutstanding(1);
}

}  // namespace
