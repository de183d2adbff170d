// What a click on a stop hands to the drags of the same mouse press. The host keeps it in the
// event's four continue_refcon slots: grab offset; stop index and mode; r and g; b and a.
#pragma once

#include <cstdint>

#include "sdk/AE_EffectUI.h"

struct GradientDragState {
    int64_t grab_offset;  // pointer column to the stop's marker column; drags read the low 32 bits
    int32_t stop_index;   // rank of the dragged stop, or RemovedStop while it is off the bar
    int32_t mode;         // the stop's GradientMode at the click
    float r, g, b, a;     // the stop's colour at the click
};

inline constexpr int32_t RemovedStop = -1;

GradientDragState ReadDragState(const PF_DoClickEventInfo& info);
void WriteDragState(PF_DoClickEventInfo& info, const GradientDragState& state);
