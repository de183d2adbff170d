// Pixels at a world's depth: the host hands every layer at the depth of the frame it renders,
// so layer files, layers typed at another depth and typed layer colours go through this one
// conversion.
// Colours are straight, 0..1: 8 bits scale by 255, 16 bits by the host's 32768, rounded and
// clamped; float keeps its values.
#pragma once

#include <memory>

#include "host/render_world.h"

namespace host {

// Stores a colour at the world's depth.
void StorePixel(RenderWorld& world, A_long x, A_long y, const PF_PixelFloat& colour);

// A copy of a world whose pixels are in format `from`, in format `to`.
std::unique_ptr<RenderWorld> WorldAtDepth(const PF_EffectWorld& world, PF_PixelFormat from,
                                          PF_PixelFormat to);

}  // namespace host
