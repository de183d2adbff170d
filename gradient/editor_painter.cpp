/*
 * Paints a gradient control in three passes onto one surface: background, bar image and stop
 * markers, using the geometry fixed at construction. The background path and brush, the bar buffer
 * and image, and the pen outlive their pass in members until Release(). Each marker's path and
 * brush live only for that stop. Each pass returns at its first failing step.
 */
#include "gradient/editor_painter.h"

#include <cstdint>
#include <limits>

#include "gradient/editor_bar.h"
#include "gradient/editor_marker.h"

namespace {

// The host's handles and the image's row bytes are 32-bit sizes; a bar that does not fit
// them cannot be drawn.
constexpr uint64_t MaxBarBytes = std::numeric_limits<int32_t>::max();

}  // namespace

EditorPainter::EditorPainter(const AEFX_DrawbotSuitesRec& suites, DRAWBOT_SupplierRef supplier,
                             DRAWBOT_SurfaceRef surface, const EditorGeometry& geometry)
    : suites_(suites),
      supplier_(supplier),
      surface_(surface),
      geometry_(geometry),
      background_path_(suites.supplier_suiteP),
      background_brush_(suites.supplier_suiteP),
      bar_image_(suites.supplier_suiteP) {}

PF_Err EditorPainter::DrawBackground(const DRAWBOT_ColorRGBA& colour) {
    const DRAWBOT_SupplierSuite1* supplier = suites_.supplier_suiteP;
    PF_Err err = supplier->NewPath(supplier_, background_path_.Receive());
    if (err == PF_Err_NONE) {
        err = supplier->NewBrush(supplier_, &colour, background_brush_.Receive());
    }
    if (err == PF_Err_NONE) {
        // The half-pixel offset puts the rectangle's edges on pixel centres; width and height are
        // taken in 64 bits so that right - left cannot overflow.
        const DRAWBOT_RectF32 rect{static_cast<float>(geometry_.left) + 0.5f,
                                   static_cast<float>(geometry_.top) + 0.5f,
                                   static_cast<float>(int64_t{geometry_.right} - geometry_.left),
                                   static_cast<float>(int64_t{geometry_.bottom} - geometry_.top)};
        err = suites_.path_suiteP->AddRect(background_path_.Get(), &rect);
    }
    if (err == PF_Err_NONE) {
        err = suites_.surface_suiteP->FillPath(surface_, background_brush_.Get(),
                                               background_path_.Get(), kDRAWBOT_FillType_Winding);
    }
    return err;
}

PF_Err EditorPainter::DrawBar(const AEGP_SuiteHandler& suites, const LockedHandle& value,
                              DRAWBOT_PixelLayout layout) {
    const int32_t width = geometry_.bar_width;
    const int32_t height = geometry_.bar_height;
    // A bar with no area is skipped without an error.
    if (width <= 0 || height <= 0) {
        return PF_Err_NONE;
    }
    // The image uses four bytes a pixel with packed rows, so an 88 by 34 bar needs 11968 bytes.
    // The limit also keeps the row bytes, 4 * width, within int32.
    const uint64_t bytes =
        uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (bytes > MaxBarBytes) {
        return PF_Err_OUT_OF_MEMORY;
    }
    // emplace destroys any buffer from an earlier call before it constructs the new one.
    bar_buffer_.emplace(suites.HandleSuite2(), static_cast<A_HandleSize>(bytes));
    if (bar_buffer_->Get() == nullptr) {
        return PF_Err_OUT_OF_MEMORY;
    }
    auto* pixels = static_cast<uint8_t*>(bar_buffer_->Lock());
    if (pixels == nullptr) {
        return PF_Err_OUT_OF_MEMORY;
    }
    FillBarImage(LockedGradient(value), width, height, layout, pixels);
    PF_Err err = suites_.supplier_suiteP->NewImageFromBuffer(supplier_, width, height, 4 * width,
                                                             layout, pixels, bar_image_.Receive());
    // The buffer is unlocked once the image call returns, whether or not making the image
    // succeeded.
    bar_buffer_->Unlock();
    if (err == PF_Err_NONE) {
        const DRAWBOT_PointF32 origin{static_cast<float>(geometry_.bar_left()),
                                      static_cast<float>(geometry_.top)};
        err = suites_.surface_suiteP->DrawImage(surface_, bar_image_.Get(), &origin, 1.0f);
    }
    return err;
}

PF_Err EditorPainter::DrawMarkers(const LockedHandle& value, const DRAWBOT_ColorRGBA& outline) {
    const DRAWBOT_SupplierSuite1* supplier = suites_.supplier_suiteP;
    const DRAWBOT_SurfaceSuite2* surface = suites_.surface_suiteP;
    pen_.emplace(supplier, supplier_, &outline, 1.0f);
    const Gradient& gradient = LockedGradient(value);
    // The first marker's left side is straight, as if an edge segment ended there.
    GradientMode previous = GradientMode::edge;
    const float y = geometry_.MarkerY();
    // Stops come in ascending position, so previous always holds the mode of the stop to the left.
    for (const auto& [position, stop] : gradient) {
        DRAWBOT_PathP path(supplier, supplier_);
        PF_Err err = AddMarkerPath(suites_.path_suiteP, path.Get(), geometry_.MarkerX(position), y,
                                   stop.mode, previous);
        if (err == PF_Err_NONE) {
            // Markers are opaque whatever the stop's alpha.
            const DRAWBOT_ColorRGBA fill{stop.r, stop.g, stop.b, 1.0f};
            DRAWBOT_BrushP brush(supplier, supplier_, &fill);
            err = surface->FillPath(surface_, brush.Get(), path.Get(), kDRAWBOT_FillType_EvenOdd);
            if (err == PF_Err_NONE) {
                err = surface->StrokePath(surface_, pen_->Get(), path.Get());
            }
            // The path and brush are given back for each stop, before any error returns.
            brush.Release();
        }
        path.Release();
        if (err != PF_Err_NONE) {
            return err;
        }
        previous = stop.mode;
    }
    return PF_Err_NONE;
}

PF_Err EditorPainter::Release() {
    // The image goes back before the buffer it was made from is freed. A later failure becomes the
    // answer only when no failure came before it.
    PF_Err err = bar_image_.ReleaseNow();
    bar_buffer_.reset();
    for (DRAWBOT_ObjectP* object : {&background_brush_, &background_path_}) {
        const PF_Err released = object->ReleaseNow();
        if (err == PF_Err_NONE) {
            err = released;
        }
    }
    // The pen exists only after DrawMarkers has run.
    if (pen_) {
        pen_->Release();
        pen_.reset();
    }
    return err;
}
