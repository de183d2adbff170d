// Plays pointer actions on a gradient control through the host's pointer, as a person would
// with the mouse, and says what came of each.
#pragma once

#include <string>

#include "host/control_events.h"
#include "tools/pointer_script.h"

namespace tool {

// Performs `step` on the control that `events` drives, whose rectangle is `frame`; answers a
// line for people such as "handled, value changed" or "answered 516: <message>".
std::string PlayPointerStep(const PointerStep& step, host::ControlEvents& events,
                            const PF_Rect& frame);

}  // namespace tool
