// Pointer actions on the gradient controls, given on the command line as
// "<control>:<action>:<position>[:<argument>]" with positions along the bar (0 = its left end,
// 1 = its right end):
//   noise:click:0.5             single click (on a stop: picks it up and lets go)
//   noise:double-click:0.3      adds a stop, or opens the colour picker on a stop
//   noise:triple-click:0.3
//   noise:ctrl-click:0          cycles the stop's mode linear -> sin -> edge
//   noise:drag:0.25:0.8         moves the stop at 0.25 to 0.8
//   noise:remove:0.25           drags the stop off the bottom of the control
//   noise:pick:1:0.9,0.2,0.1    double-click with the picker answering that colour
//   noise:pick:1:cancel         ... with the picker cancelled
// The controls are "noise" (Noise Gradient) and "lines" (Lines Gradient).
#pragma once

#include <string>

#include "host/app_suite.h"
#include "sdk/AE_Effect.h"

namespace tool {

struct PointerStep {
    enum class Action { Click, DoubleClick, TripleClick, CtrlClick, Drag, Remove, Pick };
    std::string text;  // as given
    std::string control;
    PF_ParamIndex index = 0;
    Action action = Action::Click;
    float at = 0.0f;
    float to = 0.0f;            // drag target
    host::PickerAnswer answer;  // for Pick
};

// Reads one step; throws std::invalid_argument with a message for people.
PointerStep ParsePointerStep(const std::string& text);

}  // namespace tool
