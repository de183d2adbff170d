// Where things are in a gradient control: the bar across the top, inset from both sides, and
// the strip of stop markers along the bottom.
#pragma once

#include <cstdint>

#include "sdk/AE_Effect.h"

inline constexpr int32_t EditorBarInset = 6;      // control edge to bar, left and right
inline constexpr int32_t EditorMarkerStrip = 16;  // height of the marker strip
inline constexpr float MarkerHalfWidth = 5.0f;
inline constexpr float MarkerHeight = 15.0f;
inline constexpr float MarkerHitRadius = 10.0f;  // pixels
inline constexpr float DragNudgeStep = 0.001f;   // moves a dragged stop off an occupied position

// Geometry of one control rectangle. Sums of the host's coordinates are taken in 64 bits so
// that no rectangle can overflow them; a bar too wide for 32 bits counts as having no width.
struct EditorGeometry {
    explicit EditorGeometry(const PF_Rect& frame);

    int32_t left, top, right, bottom;
    int32_t bar_width;   // W: 0 or less when the control is narrower than 13 pixels
    int32_t strip_top;   // y0: top of the marker strip
    int32_t bar_height;  // H: 0 for a control of 16 pixels or less
    int64_t bar_left() const { return int64_t{left} + EditorBarInset; }

    // The gradient position under pointer column h: 0 at the bar's left edge, 1 at its right.
    float PositionUnder(int32_t h) const;
    // The hit radius of a marker in position units.
    float HitRadius() const;
    // Centre column and top row of the marker of a stop at `position`.
    float MarkerX(float position) const;
    float MarkerY() const;
};
