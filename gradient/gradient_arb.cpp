/*
 * Routes the host's arbitrary-data calls for gradient parameters to the handle operations that
 * serve them. IsGradientArbCall decides from the selector and the reference value whether a call
 * is one of these. DispatchGradientArbCall then checks the call's output pointer where it needs
 * one. For COPY, UNFLATTEN, INTERP and SCAN it first places a fresh default handle in the host's
 * slot, and the operation then fills that handle.
 */
#include "gradient/gradient_arb.h"

#include <cstdint>

#include "gradient/gradient.h"
#include "gradient/gradient_callbacks.h"
#include "gradient/gradient_flat.h"
#include "gradient/gradient_text.h"

bool IsGradientArbCall(const PF_ArbParamsExtra* extra) {
    if (extra == nullptr) {
        return false;
    }
    // Every arm begins with the reference value, so the first arm reads it for all.
    const auto refcon = reinterpret_cast<uintptr_t>(extra->u.new_func_params.refconPV);
    // The cast to uint32 turns a negative selector into a large one, so the range test rejects it
    // as well as any selector past SCAN.
    return static_cast<uint32_t>(extra->which_function) <= PF_Arbitrary_SCAN_FUNC &&
           refcon == GradientRefcon;
}

namespace {

// A new default value for an operation to fill, written to *out as soon as it exists so the
// host holds it whatever the operation's outcome. Null when the host gave no handle.
PF_ArbitraryH NewValueInto(PF_InData* in_data, PF_ArbitraryH* out) {
    PF_ArbitraryH made = nullptr;
    // The returned error is not read; a missing handle shows only as made staying null.
    NewGradientHandle(in_data, &made);
    // The slot is written only when a handle was made, so without one the host's slot is left as
    // it was.
    if (made != nullptr) {
        *out = made;
    }
    return made;
}

}  // namespace

PF_Err DispatchGradientArbCall(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*,
                               PF_ArbParamsExtra* extra) {
    switch (extra->which_function) {
        case PF_Arbitrary_NEW_FUNC: {
            const auto& p = extra->u.new_func_params;
            if (p.arbPH == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            // Here a host that gives no handle still gets PF_Err_NONE, with *arbPH unwritten.
            return NewGradientHandle(in_data, p.arbPH);
        }
        case PF_Arbitrary_DISPOSE_FUNC:
            return DisposeGradientHandle(in_data, extra->u.dispose_func_params.arbH);
        case PF_Arbitrary_COPY_FUNC: {
            const auto& p = extra->u.copy_func_params;
            if (p.dst_arbPH == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            // The destination slot gets a new default value first, and CopyGradient then
            // overwrites it from the source.
            if (NewValueInto(in_data, p.dst_arbPH) == nullptr) {
                return PF_Err_NONE;  // no destination: nothing to copy into
            }
            return CopyGradient(in_data, p.src_arbH, p.dst_arbPH);
        }
        case PF_Arbitrary_FLAT_SIZE_FUNC: {
            const auto& p = extra->u.flat_size_func_params;
            if (p.flat_data_sizePLu == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            return GradientFlatSize(in_data, p.arbH, p.flat_data_sizePLu);
        }
        case PF_Arbitrary_FLATTEN_FUNC: {
            const auto& p = extra->u.flatten_func_params;
            return FlattenGradientHandle(in_data, p.arbH, p.buf_sizeLu, p.flat_dataPV);
        }
        case PF_Arbitrary_UNFLATTEN_FUNC: {
            const auto& p = extra->u.unflatten_func_params;
            if (p.arbPH == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            const PF_ArbitraryH value = NewValueInto(in_data, p.arbPH);
            if (value == nullptr) {
                // Unlike COPY, having no handle to fill is an error here.
                return PF_Err_OUT_OF_MEMORY;
            }
            return UnflattenGradientHandle(in_data, p.flat_dataPV, p.buf_sizeLu, value);
        }
        case PF_Arbitrary_INTERP_FUNC: {
            const auto& p = extra->u.interp_func_params;
            if (p.interpPH == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            // The result value is in the host's slot before the two values are blended into it.
            if (NewValueInto(in_data, p.interpPH) == nullptr) {
                return PF_Err_OUT_OF_MEMORY;
            }
            return InterpolateGradients(in_data, p.tF, p.left_arbH, p.right_arbH, p.interpPH);
        }
        case PF_Arbitrary_COMPARE_FUNC: {
            const auto& p = extra->u.compare_func_params;
            if (p.compareP == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            return CompareGradients(in_data, p.a_arbH, p.b_arbH, p.compareP);
        }
        case PF_Arbitrary_PRINT_SIZE_FUNC: {
            const auto& p = extra->u.print_size_func_params;
            if (p.print_sizePLu == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            return GradientPrintSize(in_data, p.arbH, p.print_sizePLu);
        }
        case PF_Arbitrary_PRINT_FUNC: {
            const auto& p = extra->u.print_func_params;
            return PrintGradient(in_data, p.arbH, p.print_sizeLu, p.print_bufferPC);
        }
        case PF_Arbitrary_SCAN_FUNC: {
            const auto& p = extra->u.scan_func_params;
            if (p.arbPH == nullptr) {
                return PF_Err_BAD_CALLBACK_PARAM;
            }
            const PF_ArbitraryH value = NewValueInto(in_data, p.arbPH);
            if (value == nullptr) {
                return PF_Err_OUT_OF_MEMORY;
            }
            return ScanGradient(in_data, p.bufPC, p.bytes_to_scanLu, value);
        }
        // Any selector with no case here is reported as unrecognised.
        default:
            return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
}
