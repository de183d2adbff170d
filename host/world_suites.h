// The host's world services: "PF World Suite" 2, "PF iterateFloat Suite" 1, "PF Pixel Data
// Suite" 1 and the utility callbacks get_pixel_data8 and get_pixel_data16. The host knows a
// world's pixel format by its pixel address, so copies of a world record (a layer parameter's)
// answer like the original.
#pragma once

#include <cstddef>

#include "sdk/AE_EffectSuites.h"

namespace host {

// Registers the three suites and sets the two utility callbacks (once).
void InstallWorldSuites();

// Worlds whose pixels start at data have this format, until unregistered.
void RegisterWorldPixels(const void* data, PF_PixelFormat format);
void UnregisterWorldPixels(const void* data);
// The format of the world's pixels, or PF_PixelFormat_INVALID for pixels the host did not make.
PF_PixelFormat WorldPixelFormat(const PF_EffectWorld* world);

// Failure injection: a non-zero code is answered by the service named. The pixel accessors
// still hand out the pixels of a world of their depth, so an error that comes with pixels can be
// tested. ResetWorldSuiteFaults() clears every code.
struct WorldSuiteFaults {
    PF_Err get_pixel_format = PF_Err_NONE;
    PF_Err iterate = PF_Err_NONE;
    PF_Err pixel_data8 = PF_Err_NONE;
    PF_Err pixel_data16 = PF_Err_NONE;
    PF_Err pixel_data_float = PF_Err_NONE;
};
void SetWorldSuiteFaults(const WorldSuiteFaults& faults);
void ResetWorldSuiteFaults();

// Pixel function calls made by the float iteration since the last reset, on all threads.
std::size_t IteratedPixels();
void ResetIteratedPixels();

}  // namespace host
