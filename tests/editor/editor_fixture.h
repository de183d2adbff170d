// A host session with one gradient control (the "Noise Gradient", parameter 26) that a test
// clicks, drags and draws through the module's entry point, as the host's pointer does. Every
// test ends with every value disposed and every suite, Drawbot object and handle given back.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gradient/drag_state.h"
#include "gradient_host_fixture.h"
#include "host/app_suite.h"
#include "host/canvas.h"
#include "host/control_events.h"
#include "host/drawbot.h"

class EditorTest : public GradientHostTest {
  protected:
    static constexpr PF_ParamIndex Index = 26;
    static constexpr PF_Rect Frame150x50{0, 0, 150, 50};

    void SetUp() override {
        GradientHostTest::SetUp();
        host::Drawbot::Install();
        host::AppSuite::Install();
        host::Drawbot::Instance().ResetControls();
        host::AppSuite::Instance().ResetControls();
        drawbot_at_start_ = host::Drawbot::Instance().Counts();
        for (size_t i = 0; i < params_.size(); ++i) {
            pointers_[i] = &params_[i];
        }
        params_[Index].param_type = PF_Param_ARBITRARY_DATA;
    }

    void TearDown() override {
        events_.reset();
        if (value_ != nullptr) {
            Dispose(value_);
        }
        const host::DrawbotCounts counts = host::Drawbot::Instance().Counts();
        EXPECT_EQ(counts.live, 0u) << "Drawbot objects not released";
        EXPECT_EQ(counts.misuses, drawbot_at_start_.misuses) << "unknown Drawbot references";
        host::Drawbot::Instance().ResetControls();
        host::AppSuite::Instance().ResetControls();
        GradientHostTest::TearDown();
    }

    // The control's value becomes these stops; events go to a control of `frame`.
    void Use(const std::vector<FlatStop>& stops, PF_Rect frame = Frame150x50) {
        if (value_ != nullptr) {
            Dispose(value_);
        }
        value_ = Make(stops);
        params_[Index].u.arb_d.value = value_;
        events_.emplace(host_, pointers_.data(), Index, frame);
    }
    host::ControlEvents& Events() { return *events_; }
    std::vector<FlatStop> Value() { return Stops(value_); }

    // The drag state the last event left in the event record.
    GradientDragState DragState() const {
        GradientDragState state;
        std::memcpy(&state, events_->LastEvent().u.do_click.continue_refcon, sizeof state);
        return state;
    }
    bool Handled() const { return events_->LastEvent().evt_out_flags == PF_EO_HANDLED_EVENT; }
    bool Changed() const { return events_->LastChanged(); }
    std::string Message() const { return events_->LastOut().return_msg; }
    bool ShowsMessage() const {
        return (events_->LastOut().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
    }

    // The pointer over bar column `column` (0 = the bar's left edge) of the 150 x 50 control.
    static PF_Point OverBar(int column, int row = 40) { return PF_Point{6 + column, row}; }

    PF_ArbitraryH value_ = nullptr;
    std::vector<PF_ParamDef> params_ = std::vector<PF_ParamDef>(87);
    std::vector<PF_ParamDef*> pointers_ = std::vector<PF_ParamDef*>(87);
    std::optional<host::ControlEvents> events_;
    host::DrawbotCounts drawbot_at_start_;
};

inline FlatStop Stop(float position, int32_t mode, float r, float g, float b, float a = 1.0f) {
    return FlatStop{position, mode, r, g, b, a};
}
