/*
 * Owns a Cairo ARGB32 image surface and its drawing context, painted with the fill colour at
 * construction. The canvas is registered with Drawbot from construction until destruction, so the
 * suites can resolve a reference to it by the address of one of its tag fields. Pixel reads one
 * pixel back and undoes premultiplication.
 */
#include "host/canvas.h"

#include <cairo.h>

#include <stdexcept>

#include "host/drawbot.h"

namespace host {

Canvas::Canvas(int width, int height, std::array<uint8_t, 3> fill)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cairo_(cairo_create(surface_)) {
    // A failed surface or context shows up in the context's status, so both are released before
    // the constructor throws.
    if (cairo_status(cairo_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo_);
        cairo_surface_destroy(surface_);
        throw std::runtime_error("canvas: Cairo could not make a " + std::to_string(width) + "x" +
                                 std::to_string(height) + " image");
    }
    cairo_set_source_rgb(cairo_, fill[0] / 255.0, fill[1] / 255.0, fill[2] / 255.0);
    cairo_paint(cairo_);
    // Registered only after every step that can throw, so a failed construction leaves no entry in
    // Drawbot.
    Drawbot::Instance().AddCanvas(this);
}

Canvas::~Canvas() {
    Drawbot::Instance().RemoveCanvas(this);
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

std::array<uint8_t, 4> Canvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {0, 0, 0, 0};
    }
    // Flushing makes drawing Cairo still has pending land in the memory read below.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // Cairo keeps premultiplied native-endian 0xAARRGGBB words.
    const auto word = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    const uint8_t a = word >> 24;
    const auto straight = [a](uint32_t c) -> uint8_t {
        // Divides out alpha with rounding. For example, a = 128 and a stored channel of 64 give
        // (64 * 255 + 64) / 128 = 128. A fully transparent pixel reads as zero colour.
        return a == 0 ? 0 : static_cast<uint8_t>((c * 255 + a / 2) / a);
    };
    return {straight((word >> 16) & 0xFF), straight((word >> 8) & 0xFF), straight(word & 0xFF), a};
}

}  // namespace host
