// The host's pointer over one custom control of the effect controls panel: it sends the
// control's click, drag and draw events as a host does. A click that asks for drags opens a
// press; the drags of that press carry the same continue_refcon, as the effect left it.
#pragma once

#include <functional>

#include "host/canvas.h"
#include "host/host.h"
#include "sdk/AE_EffectUI.h"

namespace host {

class ControlEvents {
  public:
    // `params` is the instance's parameter array; `index` the control's parameter and
    // `frame` its rectangle in the panel. Installs the drawing and application suites.
    ControlEvents(Host& host, PF_ParamDef** params, PF_ParamIndex index, const PF_Rect& frame);

    // The area the events report: PF_EA_CONTROL unless a test says otherwise.
    void SetArea(PF_EffectArea area) { area_ = area; }
    // Called after each event that reported a changed value, as the host takes the value.
    void OnValueTaken(std::function<void(PF_ParamDef&)> taken) { taken_ = std::move(taken); }

    // A mouse press at `at`: 1, 2 or 3 clicks, with modifiers such as PF_Mod_CMD_CTRL_KEY.
    PF_Err Click(PF_Point at, A_long clicks = 1, PF_Modifiers modifiers = PF_Mod_NONE);
    // The next event of the open press with the pointer at `at`: a PF_Event_DRAG, or (as some
    // hosts send them) a PF_Event_DO_CLICK with send_drag still set. Without an open press
    // nothing is sent: a host sends drags only after a click asked for them.
    PF_Err Drag(PF_Point at, bool as_click = false);
    // The press's last drag (last_time set); the press is closed afterwards.
    PF_Err EndPress(PF_Point at);
    bool PressOpen() const { return press_open_; }

    // A draw event of the control into `canvas`.
    PF_Err Draw(Canvas& canvas);

    // Sends an event as it stands (index, area and frame are filled in).
    PF_Err Send(PF_EventExtra& event);

    const PF_EventExtra& LastEvent() const { return last_event_; }
    const PF_OutData& LastOut() const { return last_out_; }
    // Whether the last event reported a changed value, and how many events did so.
    bool LastChanged() const { return last_changed_; }
    size_t Changes() const { return changes_; }

  private:
    PF_Err SendPressEvent(PF_EventType type, PF_Point at, bool last_time);

    Host& host_;
    PF_ParamDef** params_;
    PF_ParamIndex index_;
    PF_Rect frame_;
    PF_EffectArea area_ = PF_EA_CONTROL;
    std::function<void(PF_ParamDef&)> taken_;
    bool press_open_ = false;
    PF_DoClickEventInfo press_{};
    PF_EventExtra last_event_{};
    PF_OutData last_out_{};
    bool last_changed_ = false;
    size_t changes_ = 0;
};

}  // namespace host
