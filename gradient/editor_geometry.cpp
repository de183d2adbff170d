/*
 * Derives a control's bar and marker-strip measures from its rectangle, and maps between pointer
 * columns, gradient positions and marker pixels.
 */
#include "gradient/editor_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t WidthOfBar(const PF_Rect& frame) {
    // A frame from 0 to 100 gives 100 - 0 - 12 = 88; a width outside int32 becomes 0.
    const int64_t width = int64_t{frame.right} - frame.left - 2 * EditorBarInset;
    const bool fits = width >= std::numeric_limits<int32_t>::min() &&
                      width <= std::numeric_limits<int32_t>::max();
    return fits ? static_cast<int32_t>(width) : 0;
}

int32_t HeightOfBar(int32_t strip_top, int32_t top) {
    const int64_t height = int64_t{strip_top} - top;
    return static_cast<int32_t>(std::min<int64_t>(height, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// bar_height's initializer reads strip_top, which works only because strip_top is declared before
// bar_height.
EditorGeometry::EditorGeometry(const PF_Rect& frame)
    : left(frame.left),
      top(frame.top),
      right(frame.right),
      bottom(frame.bottom),
      bar_width(WidthOfBar(frame)),
      strip_top(static_cast<int32_t>(
          std::max(int64_t{frame.bottom} - EditorMarkerStrip, int64_t{frame.top}))),
      bar_height(HeightOfBar(strip_top, frame.top)) {}

float EditorGeometry::PositionUnder(int32_t h) const {
    return static_cast<float>(int64_t{h} - bar_left()) / static_cast<float>(bar_width);
}

float EditorGeometry::HitRadius() const {
    return MarkerHitRadius / static_cast<float>(bar_width);
}

// With a bar 88 pixels wide, position 0.5 gives round(44) + 6 + 0.5 = 50.5, which is a pixel
// centre.
float EditorGeometry::MarkerX(float position) const {
    return std::round(static_cast<float>(bar_width) * position) + static_cast<float>(bar_left()) +
           0.5f;
}

float EditorGeometry::MarkerY() const {
    return static_cast<float>(strip_top) + 0.5f;
}
