/*
 * Converts between a Gradient and its little-endian flat bytes, and wraps that conversion in the
 * host's flat-size, flatten and unflatten callbacks. FlattenGradient acts as the size query when
 * given a null buffer and as the writer otherwise, so the size callback and the flatten check use
 * one formula. Each callback holds a LockedHandle on arbH while it reads or replaces the Gradient
 * inside it.
 */
#include "gradient/gradient_flat.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace {

// Writes the low byte first, so the bytes are little-endian whatever the machine's order. For
// example, 0x01020304 becomes 04 03 02 01.
void PutU32(unsigned char* out, uint32_t v) {
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetU32(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// Stores the float's bit pattern unchanged, so NaNs and signed zeros round-trip exactly.
void PutFloat(unsigned char* out, float v) {
    PutU32(out, std::bit_cast<uint32_t>(v));
}
float GetFloat(const unsigned char* in) {
    return std::bit_cast<float>(GetU32(in));
}

// Both the 32-bit size and the int32 count must hold the gradient's figures.
constexpr size_t MaxFlatStops =
    (std::numeric_limits<A_u_long>::max() - FlatGradientHeaderSize) / FlatGradientStopSize;

}  // namespace

A_u_long FlattenGradient(const Gradient& gradient, void* buffer) {
    // With a 32-bit A_u_long the limit is (4294967295 − 4) / 24 = 178956970 stops; one more stop
    // would make the size wrap.
    if (gradient.size() > MaxFlatStops) {
        throw A_Err{PF_Err_OUT_OF_MEMORY};
    }
    const auto size =
        static_cast<A_u_long>(FlatGradientHeaderSize + FlatGradientStopSize * gradient.size());
    // A null buffer makes this a pure size query. For example, three stops give 4 + 3 × 24 = 76
    // bytes.
    if (buffer == nullptr) {
        return size;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    PutU32(out, static_cast<uint32_t>(gradient.size()));
    out += FlatGradientHeaderSize;
    for (const auto& [position, stop] : gradient) {
        PutFloat(out, position);
        // The mode is stored as its underlying integer, written as is whether or not it names a
        // known mode.
        PutU32(out + 4, static_cast<uint32_t>(stop.mode));
        PutFloat(out + 8, stop.r);
        PutFloat(out + 12, stop.g);
        PutFloat(out + 16, stop.b);
        PutFloat(out + 20, stop.a);
        out += FlatGradientStopSize;
    }
    return size;
}

bool UnflattenGradient(Gradient& gradient, const void* data, A_u_long size) {
    if (data == nullptr || size < FlatGradientHeaderSize) {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    // The count is read as signed. A negative count gives zero iterations, so it succeeds with an
    // empty gradient.
    const auto count = static_cast<int32_t>(GetU32(in));
    gradient.clear();
    // 64-bit arithmetic: no count in the data can wrap the end of a record around.
    for (uint64_t i = 0; i < static_cast<uint64_t>(count < 0 ? 0 : count); ++i) {
        // The end of each record is checked before it is read. For example, the third record (i =
        // 2) ends at 4 + 24 × 3 = 76, so a 70-byte buffer fails there after two stops.
        const uint64_t end = FlatGradientHeaderSize + FlatGradientStopSize * (i + 1);
        if (end > size) {
            return false;
        }
        const unsigned char* record = in + (end - FlatGradientStopSize);
        GradientStop& stop = FindOrInsertStop(gradient, GetFloat(record));
        // The stored integer becomes the mode as is, so any mode value FlattenGradient wrote reads
        // back unchanged.
        stop.mode = static_cast<GradientMode>(static_cast<int32_t>(GetU32(record + 4)));
        stop.r = GetFloat(record + 8);
        stop.g = GetFloat(record + 12);
        stop.b = GetFloat(record + 16);
        stop.a = GetFloat(record + 20);
    }
    return true;
}

PF_Err GradientFlatSize(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long* flat_data_sizePLu) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    *flat_data_sizePLu = FlattenGradient(LockedGradient(lock), nullptr);
    return PF_Err_NONE;
}

PF_Err FlattenGradientHandle(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long buf_sizeLu,
                             void* flat_dataPV) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    const Gradient& gradient = LockedGradient(lock);
    // The host must offer exactly the size GradientFlatSize reported. Any other size, or a null
    // buffer, is refused before anything is written.
    if (flat_dataPV == nullptr || buf_sizeLu != FlattenGradient(gradient, nullptr)) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    FlattenGradient(gradient, flat_dataPV);
    return PF_Err_NONE;
}

PF_Err UnflattenGradientHandle(PF_InData* in_data, const void* flat_dataPV, A_u_long buf_sizeLu,
                               PF_ArbitraryH arbH) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle lock(suites, arbH);
    // A short buffer reports PF_Err_INTERNAL_STRUCT_DAMAGED, and the handle's gradient keeps
    // whatever stops were read before the data ran out.
    return UnflattenGradient(LockedGradient(lock), flat_dataPV, buf_sizeLu)
               ? PF_Err_NONE
               : PF_Err_INTERNAL_STRUCT_DAMAGED;
}
