// A minimal in-process host for the fuzz targets: a basic suite that offers only
// "PF Handle Suite" version 2, with plain heap handles and a count of the live ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/AE_Effect.h"
#include "sdk/AE_EffectArb.h"

namespace fuzz {

PF_InData MakeInData();
size_t LiveHandles();

// Sends one arbitrary-data call as the module's entry point would: a thrown code becomes
// the answer. The record gets the gradient parameters' reference value.
PF_Err Call(PF_InData& in_data, PF_ArbParamsExtra& extra);

// Host operations built on Call; each aborts on an answer a sound value never gives.
std::vector<uint8_t> Flatten(PF_InData& in_data, PF_ArbitraryH value);
std::vector<char> Print(PF_InData& in_data, PF_ArbitraryH value);  // with its NUL
PF_Err Unflatten(PF_InData& in_data, const uint8_t* data, size_t size, PF_ArbitraryH* value);
PF_Err Scan(PF_InData& in_data, const char* text, size_t size, PF_ArbitraryH* value);
void Dispose(PF_InData& in_data, PF_ArbitraryH value);

// Aborts (a crash for the fuzzer) when `condition` is false.
void Check(bool condition, const char* what);

}  // namespace fuzz
