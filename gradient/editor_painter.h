// Draws one gradient control with the Drawbot suites and holds everything it makes until
// Release(): background path and brush, bar buffer and image, outline pen.
#pragma once

#include <optional>

#include "common/host_handle.h"
#include "gradient/editor_geometry.h"
#include "gradient/gradient.h"
#include "sdk/AEFX_DrawbotSuites.h"
#include "sdk/DrawbotScopes.h"

class EditorPainter {
  public:
    EditorPainter(const AEFX_DrawbotSuitesRec& suites, DRAWBOT_SupplierRef supplier,
                  DRAWBOT_SurfaceRef surface, const EditorGeometry& geometry);

    // The panel's colour over the whole control.
    PF_Err DrawBackground(const DRAWBOT_ColorRGBA& colour);
    // The gradient across the bar, when the bar has an area.
    PF_Err DrawBar(const AEGP_SuiteHandler& suites, const LockedHandle& value,
                   DRAWBOT_PixelLayout layout);
    // One marker per stop, in ascending position; pen, path and brush failures throw
    // DRAWBOT_Exception.
    PF_Err DrawMarkers(const LockedHandle& value, const DRAWBOT_ColorRGBA& outline);
    // Gives back the image, the buffer, the background brush and path (the first failure is
    // the answer) and then the pen (whose failure throws).
    PF_Err Release();

  private:
    const AEFX_DrawbotSuitesRec& suites_;
    DRAWBOT_SupplierRef supplier_;
    DRAWBOT_SurfaceRef surface_;
    EditorGeometry geometry_;
    DRAWBOT_ObjectP background_path_;
    DRAWBOT_ObjectP background_brush_;
    std::optional<HostHandle> bar_buffer_;
    DRAWBOT_ObjectP bar_image_;
    std::optional<DRAWBOT_PenP> pen_;
};
