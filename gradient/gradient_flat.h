// The flattened gradient that projects store. Layout, little-endian, fixed for good because
// saved projects hold it: int32 count, then per stop float32 position, int32 mode and float32
// r, g, b, a (24 bytes), in ascending order of position.
#pragma once

#include <cstddef>

#include "gradient/gradient.h"

inline constexpr size_t FlatGradientHeaderSize = 4;
inline constexpr size_t FlatGradientStopSize = 24;

// The flat size of `gradient`; writes the flat form to `buffer` when one is given (it must
// hold the size). Throws PF_Err_OUT_OF_MEMORY when the size does not fit a 32-bit count.
A_u_long FlattenGradient(const Gradient& gradient, void* buffer);

// Replaces the stops of `gradient` with those of the flat form in data[0..size). False when the
// data end before the count or inside a record; the stops read before that stay.
bool UnflattenGradient(Gradient& gradient, const void* data, A_u_long size);

// The callbacks for PF_Arbitrary_FLAT_SIZE_FUNC, _FLATTEN_FUNC and _UNFLATTEN_FUNC.
PF_Err GradientFlatSize(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long* flat_data_sizePLu);
PF_Err FlattenGradientHandle(PF_InData* in_data, PF_ArbitraryH arbH, A_u_long buf_sizeLu,
                             void* flat_dataPV);
PF_Err UnflattenGradientHandle(PF_InData* in_data, const void* flat_dataPV, A_u_long buf_sizeLu,
                               PF_ArbitraryH arbH);
