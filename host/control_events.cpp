/*
 * Sends PF_Cmd_EVENT for one custom control through Host, filling in the control's index, area and
 * frame on every event. Send saves the parameter's union and clears its change flags for the
 * effect, reads whether the effect set CHANGED_VALUE, and then restores the host's copy before
 * counting the change and reporting it. A click whose reply sets send_drag opens a press. Drag and
 * EndPress resend the stored click info, so whatever the effect wrote there, such as
 * continue_refcon, carries into the next event. EndPress or any error closes the press.
 */
#include "host/control_events.h"

#include "host/app_suite.h"
#include "host/drawbot.h"

namespace host {

ControlEvents::ControlEvents(Host& host, PF_ParamDef** params, PF_ParamIndex index,
                             const PF_Rect& frame)
    : host_(host), params_(params), index_(index), frame_(frame) {
    // Drawbot::Install registers its suites under call_once, so every new ControlEvents may call
    // it.
    Drawbot::Install();
    AppSuite::Install();
}

PF_Err ControlEvents::Send(PF_EventExtra& event) {
    event.effect_win.index = index_;
    event.effect_win.area = area_;
    event.effect_win.current_frame = frame_;
    event.evt_out_flags = PF_EO_NONE;
    // With no array there is no record to guard, and a change can never be reported.
    PF_ParamDef* param = params_ != nullptr ? params_[index_] : nullptr;
    // During an event the record's first word carries change flags; the host keeps its own.
    const auto kept = param != nullptr ? param->uu : decltype(param->uu){};
    if (param != nullptr) {
        param->uu.change_flags = PF_ChangeFlag_NONE;
    }
    PF_InData in = host_.MakeInData();
    PF_OutData out{};
    const PF_Err err = host_.Send(PF_Cmd_EVENT, in, out, params_, nullptr, &event);
    // Read before the restore below, which would overwrite the flags the effect reported.
    last_changed_ = param != nullptr && (param->uu.change_flags & PF_ChangeFlag_CHANGED_VALUE);
    if (param != nullptr) {
        param->uu = kept;
    }
    if (last_changed_) {
        ++changes_;
        if (taken_) {
            // The callback sees the record after the host's own union has been restored.
            taken_(*param);
        }
    }
    last_event_ = event;
    last_out_ = out;
    return err;
}

PF_Err ControlEvents::Click(PF_Point at, A_long clicks, PF_Modifiers modifiers) {
    // A new click ends any earlier press, even when this click asks for no drags.
    press_open_ = false;
    PF_EventExtra event{};
    event.e_type = PF_Event_DO_CLICK;
    event.u.do_click.screen_point = at;
    event.u.do_click.num_clicks = clicks;
    event.u.do_click.modifiers = modifiers;
    const PF_Err err = Send(event);
    if (err == PF_Err_NONE && event.u.do_click.send_drag != 0) {
        press_open_ = true;
        press_ = event.u.do_click;
    }
    return err;
}

PF_Err ControlEvents::SendPressEvent(PF_EventType type, PF_Point at, bool last_time) {
    if (!press_open_) {
        return PF_Err_NONE;
    }
    PF_EventExtra event{};
    event.e_type = type;
    event.u.do_click = press_;
    event.u.do_click.screen_point = at;
    event.u.do_click.last_time = last_time ? 1 : 0;
    const PF_Err err = Send(event);
    // Kept even on failure, so the press info reflects what the effect last wrote.
    press_ = event.u.do_click;
    // A failed drag closes the press, so later drags send nothing until the next click.
    if (last_time || err != PF_Err_NONE) {
        press_open_ = false;
    }
    return err;
}

PF_Err ControlEvents::Drag(PF_Point at, bool as_click) {
    return SendPressEvent(as_click ? PF_Event_DO_CLICK : PF_Event_DRAG, at, false);
}

PF_Err ControlEvents::EndPress(PF_Point at) {
    return SendPressEvent(PF_Event_DRAG, at, true);
}

PF_Err ControlEvents::Draw(Canvas& canvas) {
    PF_EventExtra event{};
    event.e_type = PF_Event_DRAW;
    event.contextH = canvas.Context();
    event.u.draw.update_rect = frame_;
    event.u.draw.depth = 32;
    return Send(event);
}

}  // namespace host
