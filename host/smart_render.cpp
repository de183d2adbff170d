/*
 * Drives one smart-render frame through an effect. RenderSmartFrame sends PF_Cmd_SMART_PRE_RENDER
 * and, only if that succeeds, PF_Cmd_SMART_RENDER. The callbacks find the frame through the
 * thread-local current pointer that CurrentFrame sets for the call. They hand out the frame's
 * input and output worlds, count their uses in the SmartFrameResult and return any fault the
 * SmartFrame requests. The SmartFrame can also remove a callback or the basic suite.
 */
#include "host/smart_render.h"

#include "host/world_suites.h"

namespace host {
namespace {

// The frame the calling thread is rendering: the effect calls back on the thread that sent the
// command, and several threads may render frames of the same instance at once.
struct FrameState {
    const SmartFrame* frame;
    SmartFrameResult* result;
    bool input_out = false;
};
thread_local FrameState* current = nullptr;

class CurrentFrame {
  public:
    // Keeps the previous pointer and restores it on destruction, so a frame rendered inside
    // another on the same thread hands current back to the outer frame.
    explicit CurrentFrame(FrameState* state) : saved_(current) { current = state; }
    ~CurrentFrame() { current = saved_; }
    CurrentFrame(const CurrentFrame&) = delete;
    CurrentFrame& operator=(const CurrentFrame&) = delete;

  private:
    FrameState* saved_;
};

PF_Err CheckoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkout_id, const PF_RenderRequest*,
                     A_long, A_long, A_u_long, PF_CheckoutResult* result) {
    // Only layer index 0 and checkout id 0 are accepted. A call with no frame on this thread has
    // no result to count a misuse in.
    if (current == nullptr || result == nullptr || index != 0 || checkout_id != 0) {
        if (current != nullptr) {
            ++current->result->counts.misuses;
        }
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    ++current->result->counts.layer_checkouts;
    // The checkout is counted before any requested fault is returned, so the count includes failed
    // attempts.
    if (current->frame->faults.checkout_layer != PF_Err_NONE) {
        return current->frame->faults.checkout_layer;
    }
    *result = PF_CheckoutResult{};
    const PF_EffectWorld* input = current->frame->input->World();
    result->result_rect = PF_LRect{0, 0, input->width, input->height};
    result->max_result_rect = result->result_rect;
    result->par = PF_RationalScale{1, 1};
    result->ref_width = input->width;
    result->ref_height = input->height;
    return PF_Err_NONE;
}

PF_Err CheckoutLayerPixels(PF_ProgPtr, A_long checkout_id, PF_EffectWorld** pixels) {
    if (current == nullptr || pixels == nullptr || checkout_id != 0) {
        if (current != nullptr) {
            ++current->result->counts.misuses;
        }
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixels = nullptr;
    if (current->frame->faults.checkout_layer_pixels != PF_Err_NONE) {
        return current->frame->faults.checkout_layer_pixels;
    }
    ++current->result->counts.layer_pixel_checkouts;
    current->input_out = true;
    *pixels = current->frame->input->World();
    return PF_Err_NONE;
}

PF_Err CheckinLayerPixels(PF_ProgPtr, A_long checkout_id) {
    // A check-in without an outstanding checkout counts as a misuse; input_out tracks the one
    // checkout the input allows.
    if (current == nullptr || checkout_id != 0 || !current->input_out) {
        if (current != nullptr) {
            ++current->result->counts.misuses;
        }
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A failing check-in still takes the pixels back, as a host would.
    current->input_out = false;
    ++current->result->counts.layer_pixel_checkins;
    return current->frame->faults.checkin_layer_pixels;
}

PF_Err CheckoutOutput(PF_ProgPtr, PF_EffectWorld** output) {
    if (current == nullptr || output == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    if (current->frame->faults.checkout_output != PF_Err_NONE) {
        return current->frame->faults.checkout_output;
    }
    ++current->result->counts.output_checkouts;
    *output = current->frame->output->World();
    return PF_Err_NONE;
}

// Outside a frame the effect is never told to abort.
PF_Err Abort(PF_ProgPtr) {
    if (current == nullptr) {
        return PF_Err_NONE;
    }
    ++current->result->counts.abort_calls;
    return current->frame->faults.abort;
}

PF_InData FrameInData(Host& host, const SmartFrame& frame) {
    PF_InData in = host.MakeInData();
    in.inter.abort = Abort;
    in.current_time = frame.current_time;
    in.time_step = frame.time_step;
    in.local_time_step = frame.time_step;
    in.time_scale = frame.time_scale;
    in.downsample_x = frame.downsample_x;
    in.downsample_y = frame.downsample_y;
    const PF_EffectWorld* input = frame.input->World();
    // Scales a downsampled size back to full size, size * den / num: an input 960 wide at 1/2
    // gives 960 * 2 / 1 = 1920. A numerator of 0 leaves the size as it is.
    const auto full = [](A_long size, PF_RationalScale scale) {
        return scale.num > 0
                   ? static_cast<A_long>(static_cast<long long>(size) * scale.den / scale.num)
                   : size;
    };
    // A nonzero layer size from the frame takes precedence over the computed one.
    in.width = frame.layer_width != 0 ? frame.layer_width : full(input->width, frame.downsample_x);
    in.height =
        frame.layer_height != 0 ? frame.layer_height : full(input->height, frame.downsample_y);
    in.extent_hint = PF_LRect{0, 0, input->width, input->height};
    in.output_origin_x = input->origin_x;
    in.output_origin_y = input->origin_y;
    return in;
}

}  // namespace

short BitDepthOf(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB64:
            return 16;
        case PF_PixelFormat_ARGB128:
            return 32;
        default:
            return 8;
    }
}

SmartFrameResult RenderSmartFrame(Host& host, const SmartFrame& frame) {
    // Installed before either command is sent.
    InstallWorldSuites();
    SmartFrameResult result;
    FrameState state{&frame, &result};
    // Stays in scope through both sends, so every callback during the frame finds this state.
    const CurrentFrame scope(&state);
    const PF_EffectWorld* input = frame.input->World();
    const PF_RenderRequest request{PF_LRect{0, 0, input->width, input->height}, 0, 0, 0, {}, {}};
    const short bitdepth = BitDepthOf(frame.input->Format());

    {
        PF_PreRenderInput pre_input{request, bitdepth, nullptr, 0, 0};
        PF_PreRenderOutput pre_output{};
        PF_PreRenderCallbacks pre_callbacks{CheckoutLayer, nullptr};
        PF_PreRenderExtra extra{&pre_input, &pre_output, &pre_callbacks};
        PF_InData in = FrameInData(host, frame);
        PF_OutData out{};
        result.pre_render = host.Send(PF_Cmd_SMART_PRE_RENDER, in, out, nullptr, nullptr, &extra);
        result.result_rect = pre_output.result_rect;
        // The effect's pre-render data is released right after pre-render; render_input below
        // carries no pre-render data.
        if (pre_output.delete_pre_render_data_func != nullptr) {
            pre_output.delete_pre_render_data_func(pre_output.pre_render_data);
        }
        if (result.pre_render != PF_Err_NONE) {
            // On failure the render is never sent, and render_sent stays false.
            return result;
        }
    }

    PF_SmartRenderInput render_input{request, bitdepth, nullptr, nullptr, 0, 0};
    PF_SmartRenderCallbacks callbacks{CheckoutLayerPixels, CheckinLayerPixels, CheckoutOutput};
    PF_SmartRenderExtra extra{&render_input, &callbacks};
    switch (frame.missing_callback) {
        case SmartFrame::Missing::none:
            break;
        case SmartFrame::Missing::record:
            extra.cb = nullptr;
            break;
        case SmartFrame::Missing::checkout_layer_pixels:
            callbacks.checkout_layer_pixels = nullptr;
            break;
        case SmartFrame::Missing::checkin_layer_pixels:
            callbacks.checkin_layer_pixels = nullptr;
            break;
        case SmartFrame::Missing::checkout_output:
            callbacks.checkout_output = nullptr;
            break;
    }
    PF_InData in = FrameInData(host, frame);
    if (frame.without_basic_suite) {
        in.pica_basicP = nullptr;
    }
    // Set before Send, so it reports that the render was attempted even if it fails.
    result.render_sent = true;
    result.render = host.Send(PF_Cmd_SMART_RENDER, in, result.out, nullptr, nullptr, &extra);
    return result;
}

}  // namespace host
