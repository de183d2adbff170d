#include <algorithm>

#include "effect/handlers.h"

namespace {
bool IsEmpty(const PF_LRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
}  // namespace

void MergeResultRect(const PF_LRect& source, PF_LRect& destination) {
    if (IsEmpty(destination)) {
        destination = source;
    } else if (!IsEmpty(source)) {
        destination.left = std::min(destination.left, source.left);
        destination.top = std::min(destination.top, source.top);
        destination.right = std::max(destination.right, source.right);
        destination.bottom = std::max(destination.bottom, source.bottom);
    }
}

// Only the layer the effect is applied to is requested here; the layers that the
// parameters name are checked out with the other values during the render.
PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* /*out_data*/, PF_PreRenderExtra* extra) {
    if (extra == nullptr || extra->input == nullptr || extra->output == nullptr ||
        extra->cb == nullptr || extra->cb->checkout_layer == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;  // a host record without what the request needs
    }
    const PF_RenderRequest request = extra->input->output_request;
    PF_CheckoutResult checkout{};
    if (const PF_Err err =
            extra->cb->checkout_layer(in_data->effect_ref, 0, 0, &request, in_data->current_time,
                                      in_data->time_step, in_data->time_scale, &checkout);
        err != PF_Err_NONE) {
        return err;
    }
    MergeResultRect(checkout.result_rect, extra->output->result_rect);
    MergeResultRect(checkout.max_result_rect, extra->output->max_result_rect);
    return PF_Err_NONE;
}
