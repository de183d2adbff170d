// The gradient value that both gradient parameters hold, and the few operations every
// user of a gradient needs: making a value, locking its host handle, reaching the stop at a
// position and evaluating the colour at a position.
#pragma once

#include <cstdint>
#include <map>

#include "sdk/AEGP_SuiteHandler.h"
#include "sdk/AE_Effect.h"

// How the segment that begins at a stop blends towards the next stop. Any other int32 value
// may stand in a stop (values read from projects are kept as they are); it blends like linear.
enum class GradientMode : int32_t {
    linear = 0,
    sin = 1,   // eased blend; the mode of every default stop
    edge = 2,  // no blend: the segment keeps this stop's colour
};

struct GradientStop {
    GradientMode mode = GradientMode::sin;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// Stops by position, ascending under float less-than; 0.0 and -0.0 are one position.
using Gradient = std::map<float, GradientStop>;

// The host handle of a gradient value: its 8 bytes of contents are one Gradient pointer.
using GradientHandle = PF_ArbitraryH;

// The reference value of both gradient parameters: the bytes "GRADIENT", "G" first.
inline constexpr uint64_t GradientRefcon = 0x544E454944415247ull;

// Keeps a host handle locked for the life of the scope.
class LockedHandle {
  public:
    LockedHandle(const AEGP_SuiteHandler& suites, PF_Handle handle);
    ~LockedHandle();
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;

    // The address of the handle's contents; throws PF_Err_OUT_OF_MEMORY when the lock gave null.
    void* Get() const;

  private:
    const AEGP_SuiteHandler& suites_;
    PF_Handle handle_;
    void* locked_;
};

// The Gradient that a locked GradientHandle points to; throws PF_Err_OUT_OF_MEMORY for a null
// lock and PF_Err_INTERNAL_STRUCT_DAMAGED for a handle that holds no gradient.
Gradient& LockedGradient(const LockedHandle& lock);

// Makes a new value, white at 0 and at 1 (both sin), in a new host handle written to *out.
// Answers 0 and leaves *out unwritten when the host gives no handle; other failures throw.
PF_Err NewGradientHandle(PF_InData* in_data, PF_ArbitraryH* out);

// The stop at exactly `position`, inserted as an opaque black sin stop when there is none.
GradientStop& FindOrInsertStop(Gradient& gradient, float position);

// The stop at exactly `position`, or end(). A position that is not a number is exactly no
// position: it names no stop, and a stop at one is named by no position.
Gradient::iterator StopAt(Gradient& gradient, float position);

// Writes the colour (r, g, b, a) at `position` to rgba[0..3]. `mode`, when given, receives the
// mode of the flat regions only (before the first stop, at or after the last, inside an edge
// segment, an empty gradient); a caller that wants a mode everywhere presets it.
void EvaluateGradient(const Gradient& gradient, float* rgba, float position,
                      GradientMode* mode = nullptr);
