// The arbitrary-data callbacks that work on whole gradient values: dispose, copy,
// interpolate between keyframes and compare. Failures of the host's suites or locks throw.
#pragma once

#include "gradient/gradient.h"
#include "sdk/AE_EffectArb.h"

// Largest per-channel difference at which two stops still count as the same colour.
inline constexpr float StopColorTolerance = 1e-4f;

// Frees the value's Gradient, then disposes the handle.
PF_Err DisposeGradientHandle(PF_InData* in_data, PF_ArbitraryH arbH);

// Replaces the stops of the value in *dst_arbPH with a copy of the source's stops. Does
// nothing when either handle is null.
PF_Err CopyGradient(PF_InData* in_data, PF_ArbitraryH src_arbH, PF_ArbitraryH* dst_arbPH);

// Fills the value in *interpPH with the value at fraction tF between the left and right
// values, pairing their stops by rank.
PF_Err InterpolateGradients(PF_InData* in_data, PF_FpLong tF, PF_ArbitraryH left_arbH,
                            PF_ArbitraryH right_arbH, PF_ArbitraryH* interpPH);

// Writes PF_ArbCompare_EQUAL or PF_ArbCompare_NOT_EQUAL to *compareP.
PF_Err CompareGradients(PF_InData* in_data, PF_ArbitraryH a_arbH, PF_ArbitraryH b_arbH,
                        PF_ArbCompareResult* compareP);
