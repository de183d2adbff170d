// The outline of a stop's marker: its right half shows the segment that begins at the stop,
// its left half the segment that ends there.
#pragma once

#include "gradient/gradient.h"
#include "sdk/DrawbotSuite.h"

// Builds the marker whose top centre is (x, y) into `path`: MoveTo, the right half by the
// stop's own mode, the left half by the previous stop's mode, Close. Answers the first error.
SPErr AddMarkerPath(const DRAWBOT_PathSuite1* suite, DRAWBOT_PathRef path, float x, float y,
                    GradientMode own, GradientMode previous);
