/*
 * Turns one scripted pointer step into clicks, drags and releases on a gradient control through
 * the host's control events. It then reports in one line whether the event was handled or failed
 * and whether the value changed. Bar positions from 0 to 1 become pixels inside the control's
 * frame, and the counts of value changes and picker requests taken before the step are compared
 * after it.
 */
#include "tools/pointer_player.h"

#include <cmath>

namespace tool {
namespace {

using Action = PointerStep::Action;

// Pixels between the control's edges and its bar (the editor's inset).
constexpr int BarInset = 6;

struct Pointer {
    const PF_Rect& frame;
    // The column over bar position p, a row inside the bar.
    PF_Point Over(float p) const {
        // The bar spans the frame less the inset on each side. For example, left 0, right 212 and
        // p 0.5 give width 200 and column 6 + 100 = 106, one row below the top.
        const double width = double(frame.right) - frame.left - 2 * BarInset;
        const double column = frame.left + BarInset + std::lround(double(p) * width);
        return PF_Point{static_cast<A_long>(column), frame.top + 1};
    }
    // A few pixels along the bar towards its middle, below the control.
    PF_Point BelowNear(float p) const {
        PF_Point point = Over(p);
        // Moves 3 pixels towards the middle and 10 pixels below the control, to a point off it;
        // the Remove step drags a stop there.
        point.h += p < 0.5f ? 3 : -3;
        point.v = frame.bottom + 10;
        return point;
    }
};

}  // namespace

std::string PlayPointerStep(const PointerStep& step, host::ControlEvents& events,
                            const PF_Rect& frame) {
    const Pointer pointer{frame};
    const PF_Point at = pointer.Over(step.at);
    const size_t changes_before = events.Changes();
    const size_t requests_before = host::AppSuite::Instance().PickerRequests().size();
    PF_Err err = PF_Err_NONE;
    bool handled = false;
    std::string note;

    // The press, then whatever the press leads to while the button is down.
    auto press = [&](A_long clicks, PF_Modifiers modifiers) {
        err = events.Click(at, clicks, modifiers);
        handled = events.LastEvent().evt_out_flags & PF_EO_HANDLED_EVENT;
    };
    auto drag_to = [&](PF_Point point) {
        // When the press grabbed no stop, no press is open, so nothing is dragged and the line
        // notes why.
        if (!events.PressOpen()) {
            note = "no stop under the pointer";
            return;
        }
        err = events.Drag(point);
        if (err == PF_Err_NONE) {
            err = events.EndPress(point);
        }
    };
    switch (step.action) {
        case Action::Click:
            press(1, PF_Mod_NONE);
            // A single click releases at the same point if the press is still open; the
            // multi-clicks and the Ctrl-click send no release.
            if (err == PF_Err_NONE && events.PressOpen()) {
                err = events.EndPress(at);
            }
            break;
        case Action::DoubleClick:
            press(2, PF_Mod_NONE);
            break;
        case Action::TripleClick:
            press(3, PF_Mod_NONE);
            break;
        case Action::CtrlClick:
            press(1, PF_Mod_CMD_CTRL_KEY);
            break;
        case Action::Drag:
            press(1, PF_Mod_NONE);
            if (err == PF_Err_NONE) {
                drag_to(pointer.Over(step.to));
            }
            break;
        case Action::Remove:
            press(1, PF_Mod_NONE);
            if (err == PF_Err_NONE) {
                drag_to(pointer.BelowNear(step.at));
            }
            break;
        case Action::Pick:
            host::AppSuite::Instance().QueuePickerAnswer(step.answer);
            press(2, PF_Mod_NONE);
            // The picker opened only if the host's list of picker requests grew during the
            // double-click.
            if (host::AppSuite::Instance().PickerRequests().size() == requests_before) {
                note = "no stop under the pointer, the picker did not open";
                // The answer was not used; the next pick must not find it.
                host::AppSuite::Instance().ResetControls();
            }
            break;
    }
    std::string line;
    if (err != PF_Err_NONE) {
        line = "answered " + std::to_string(err);
        const std::string message = events.LastOut().return_msg;
        if (!message.empty()) {
            line += ": " + message;
        }
    } else {
        line = handled ? "handled" : "not handled";
    }
    // A change is judged by the count of value changes the events recorded, not by comparing
    // values.
    line += events.Changes() != changes_before ? ", value changed" : ", value unchanged";
    if (!note.empty()) {
        line += " (" + note + ")";
    }
    return line;
}

}  // namespace tool
