// A drawing area of the host's panel, rendered with Cairo: custom controls draw into it
// through the Drawbot suites during draw events. Coordinates are panel pixels, y downwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sdk/AE_EffectUI.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace host {

class Canvas {
  public:
    // An opaque canvas filled with the colour r, g, b (bytes).
    Canvas(int width, int height, std::array<uint8_t, 3> fill = {0, 0, 0});
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // The handle a draw event carries in PF_EventExtra::contextH.
    PF_ContextH Context() { return reinterpret_cast<PF_ContextH>(&context_tag_); }

    // The pixel at column x, row y as straight r, g, b, a bytes; zeros outside the canvas.
    std::array<uint8_t, 4> Pixel(int x, int y) const;

    // For the Drawbot suites.
    cairo_t* Cairo() const { return cairo_; }
    const void* DrawTag() const { return &draw_tag_; }
    const void* SupplierTag() const { return &supplier_tag_; }
    const void* SurfaceTag() const { return &surface_tag_; }

  private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cairo_;
    // Distinct addresses that stand for this canvas in the host's references.
    char context_tag_ = 0;
    char draw_tag_ = 0;
    char supplier_tag_ = 0;
    char surface_tag_ = 0;
};

}  // namespace host
