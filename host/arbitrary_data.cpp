/*
 * Drives an effect's arbitrary-data callbacks the way the host would. Each method fills a
 * PF_ArbParamsExtra for one selector and sends PF_Cmd_ARBITRARY_CALLBACK through host_. Methods
 * that produce a handle go through SendMaking, which records it in live_, and a successful Dispose
 * removes it, so live_ tracks handles made here and not yet disposed here. FlattenToBytes and
 * PrintToText chain the size query and the fill call, offering the fill call exactly the size the
 * effect reported.
 */
#include "host/arbitrary_data.h"

namespace host {

PF_ArbParamsExtra ArbitraryData::Record(PF_FunctionSelector selector) const {
    PF_ArbParamsExtra extra{};
    extra.which_function = selector;
    extra.u.new_func_params.refconPV = refcon_;  // the same place in every arm
    return extra;
}

// A fresh PF_InData from host_ accompanies every call, and no params or output layer are passed.
PF_Err ArbitraryData::Send(PF_ArbParamsExtra& extra) {
    PF_InData in = host_.MakeInData();
    // The output record starts zeroed, and nothing from it is returned to the caller.
    PF_OutData out{};
    return host_.Send(PF_Cmd_ARBITRARY_CALLBACK, in, out, nullptr, nullptr, &extra);
}

PF_Err ArbitraryData::SendMaking(PF_ArbParamsExtra& extra, PF_ArbitraryH* made) {
    *made = nullptr;
    const PF_Err err = Send(extra);
    if (*made != nullptr) {
        live_.insert(*made);
    }
    return err;
}

// The effect writes the new handle through arbPH, which is the same pointer SendMaking inspects
// afterwards.
PF_Err ArbitraryData::New(PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_NEW_FUNC);
    extra.u.new_func_params.arbPH = value;
    return SendMaking(extra, value);
}

PF_Err ArbitraryData::Dispose(PF_ArbitraryH value) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_DISPOSE_FUNC);
    extra.u.dispose_func_params.arbH = value;
    const PF_Err err = Send(extra);
    // A handle stays in live_ when disposal fails, so it still counts as live.
    if (err == PF_Err_NONE) {
        live_.erase(value);
    }
    return err;
}

PF_Err ArbitraryData::Copy(PF_ArbitraryH source, PF_ArbitraryH* copy) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_COPY_FUNC);
    extra.u.copy_func_params.src_arbH = source;
    extra.u.copy_func_params.dst_arbPH = copy;
    return SendMaking(extra, copy);
}

PF_Err ArbitraryData::FlatSize(PF_ArbitraryH value, A_u_long* size) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_FLAT_SIZE_FUNC);
    extra.u.flat_size_func_params.arbH = value;
    extra.u.flat_size_func_params.flat_data_sizePLu = size;
    return Send(extra);
}

PF_Err ArbitraryData::Flatten(PF_ArbitraryH value, A_u_long size, void* buffer) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_FLATTEN_FUNC);
    extra.u.flatten_func_params.arbH = value;
    extra.u.flatten_func_params.buf_sizeLu = size;
    extra.u.flatten_func_params.flat_dataPV = buffer;
    return Send(extra);
}

PF_Err ArbitraryData::Unflatten(const void* data, A_u_long size, PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_UNFLATTEN_FUNC);
    extra.u.unflatten_func_params.buf_sizeLu = size;
    extra.u.unflatten_func_params.flat_dataPV = data;
    extra.u.unflatten_func_params.arbPH = value;
    // The effect writes the unflattened value through arbPH, so SendMaking records that handle.
    return SendMaking(extra, value);
}

PF_Err ArbitraryData::Interpolate(PF_ArbitraryH left, PF_ArbitraryH right, PF_FpLong t,
                                  PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_INTERP_FUNC);
    extra.u.interp_func_params.left_arbH = left;
    extra.u.interp_func_params.right_arbH = right;
    extra.u.interp_func_params.tF = t;
    extra.u.interp_func_params.interpPH = value;
    return SendMaking(extra, value);
}

PF_Err ArbitraryData::Compare(PF_ArbitraryH a, PF_ArbitraryH b, PF_ArbCompareResult* result) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_COMPARE_FUNC);
    extra.u.compare_func_params.a_arbH = a;
    extra.u.compare_func_params.b_arbH = b;
    extra.u.compare_func_params.compareP = result;
    return Send(extra);
}

PF_Err ArbitraryData::PrintSize(PF_ArbitraryH value, A_u_long* size) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_PRINT_SIZE_FUNC);
    extra.u.print_size_func_params.arbH = value;
    extra.u.print_size_func_params.print_sizePLu = size;
    return Send(extra);
}

PF_Err ArbitraryData::Print(PF_ArbitraryH value, A_u_long size, A_char* buffer) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_PRINT_FUNC);
    extra.u.print_func_params.arbH = value;
    extra.u.print_func_params.print_sizeLu = size;
    extra.u.print_func_params.print_bufferPC = buffer;
    return Send(extra);
}

PF_Err ArbitraryData::Scan(const A_char* text, A_u_long size, PF_ArbitraryH* value) {
    PF_ArbParamsExtra extra = Record(PF_Arbitrary_SCAN_FUNC);
    extra.u.scan_func_params.bufPC = text;
    extra.u.scan_func_params.bytes_to_scanLu = size;
    extra.u.scan_func_params.arbPH = value;
    // A scanned value is also returned through arbPH and is recorded in live_ like New's.
    return SendMaking(extra, value);
}

PF_Err ArbitraryData::FlattenToBytes(PF_ArbitraryH value, std::vector<uint8_t>& bytes) {
    A_u_long size = 0;
    if (const PF_Err err = FlatSize(value, &size); err != PF_Err_NONE) {
        return err;
    }
    // The buffer is zero-filled to the reported size, and Flatten receives that same size, which
    // FlattenGradientHandle requires exactly.
    bytes.assign(size, 0);
    return Flatten(value, size, bytes.data());
}

PF_Err ArbitraryData::PrintToText(PF_ArbitraryH value, std::string& text) {
    A_u_long size = 0;
    if (const PF_Err err = PrintSize(value, &size); err != PF_Err_NONE) {
        return err;
    }
    // The buffer holds the reported size including the NUL. For example, the text "Gradient" with
    // no stops reports 9, eight characters plus one.
    std::vector<A_char> buffer(size, '\0');
    if (const PF_Err err = Print(value, size, buffer.data()); err != PF_Err_NONE) {
        return err;
    }
    // The trailing NUL is dropped. A reported size of zero gives empty text instead of
    // underflowing to a huge length.
    text.assign(buffer.data(), size > 0 ? size - 1 : 0);
    return PF_Err_NONE;
}

}  // namespace host
