/*
 * Copies a GradientDragState byte for byte into and out of the click event's continue_refcon
 * slots; the asserts make sure the struct fills exactly those 32 bytes.
 */
#include "gradient/drag_state.h"

#include <cstring>

static_assert(sizeof(GradientDragState) == 32);
static_assert(sizeof(PF_DoClickEventInfo::continue_refcon) == sizeof(GradientDragState));

GradientDragState ReadDragState(const PF_DoClickEventInfo& info) {
    GradientDragState state;
    std::memcpy(&state, info.continue_refcon, sizeof state);
    return state;
}

void WriteDragState(PF_DoClickEventInfo& info, const GradientDragState& state) {
    std::memcpy(info.continue_refcon, &state, sizeof state);
}
