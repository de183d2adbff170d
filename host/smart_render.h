// The host's side of smart rendering: PF_Cmd_SMART_PRE_RENDER with its checkout_layer
// callback, then PF_Cmd_SMART_RENDER with checkout_layer_pixels, checkout_output and
// checkin_layer_pixels, and the abort callback, for one frame of the effect's instance. Every
// checkout is counted, and every callback can be made to fail.
#pragma once

#include <cstddef>

#include "host/host.h"
#include "host/render_world.h"
#include "sdk/AE_EffectSmart.h"

namespace host {

// Codes the callbacks answer instead of 0 (abort: the code the abort callback answers, as when
// the user interrupts the render).
struct SmartRenderFaults {
    PF_Err checkout_layer = PF_Err_NONE;
    PF_Err checkout_layer_pixels = PF_Err_NONE;
    PF_Err checkout_output = PF_Err_NONE;
    PF_Err checkin_layer_pixels = PF_Err_NONE;
    PF_Err abort = PF_Err_NONE;
};

struct SmartRenderCounts {
    std::size_t layer_checkouts = 0;        // pre-render checkout_layer
    std::size_t layer_pixel_checkouts = 0;  // successful checkout_layer_pixels
    std::size_t layer_pixel_checkins = 0;   // checkin_layer_pixels of a checked-out layer
    std::size_t output_checkouts = 0;
    std::size_t abort_calls = 0;
    std::size_t misuses = 0;  // unknown checkout id, check-in of what is not checked out
    // Layer pixels checked out and not given back.
    std::size_t LayerPixelsOut() const { return layer_pixel_checkouts - layer_pixel_checkins; }
};

struct SmartFrame {
    RenderWorld* input = nullptr;   // the layer's pixels at the frame's downsampling
    RenderWorld* output = nullptr;  // sized from the pre-render's result rectangle
    // The frame's time, in time_scale units.
    A_long current_time = 0;
    A_long time_step = 1;
    A_u_long time_scale = 30;
    PF_RationalScale downsample_x{1, 1};
    PF_RationalScale downsample_y{1, 1};
    // The layer's full-resolution size (PF_InData width and height); 0: the input's size
    // scaled back by the downsample factors.
    A_long layer_width = 0;
    A_long layer_height = 0;
    SmartRenderFaults faults;
    // The render command's input record carries no basic suite.
    bool without_basic_suite = false;
    // A smart-render callback the render command's record leaves out; `record`: no record.
    enum class Missing {
        none,
        record,
        checkout_layer_pixels,
        checkin_layer_pixels,
        checkout_output
    };
    Missing missing_callback = Missing::none;
};

struct SmartFrameResult {
    PF_Err pre_render = PF_Err_NONE;
    PF_Err render = PF_Err_NONE;  // not sent when the pre-render failed
    bool render_sent = false;
    PF_LRect result_rect{};
    PF_OutData out{};  // the render's output record
    SmartRenderCounts counts;
};

// Plays one frame as the host does. Callable from several threads at once, each with its own
// frame.
SmartFrameResult RenderSmartFrame(Host& host, const SmartFrame& frame);

// The bit depth the host announces for a pixel format (8, 16 or 32).
short BitDepthOf(PF_PixelFormat format);

}  // namespace host
