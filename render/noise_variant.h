// The noise program built for the values of the switches that choose the shader's code paths:
// the noise source with those switches defined as constants after its #version line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "effect/render_params.h"

namespace AESDK_OpenGL {

// The values the noise pass gives the uniforms of the switches that are not plain integers or
// flags; a program built for a switch fixes exactly this value.
inline int NoiseVisibleUniform(const RenderParams& p) {
    return static_cast<int>(p.NoiseVisible);  // truncated
}
inline float LinesVisibleUniform(const RenderParams& p) {
    return static_cast<float>(p.LinesVisible);
}
inline float AlphaRandomizeUniform(const RenderParams& p) {
    return static_cast<float>(p.AlphaRandomize * 0.01);
}

// The switches a program is built for, each with the constant it becomes (the names the noise
// source lists), in the order they are defined. A switch not listed stays a uniform; none
// listed is the general program, the source as it stands.
struct NoiseVariant {
    std::vector<std::pair<std::string, int>> fixed;

    bool operator==(const NoiseVariant&) const = default;
};

// The variant that draws a frame with these parameters as the general program does, the same
// bits in every channel except that a NaN's sign may differ. It fixes the noise kinds, whether
// the lines are drawn, the colouring and the lines' blend mode always, the loops and the cheap
// switches when off, one alpha noise when alphaRandomize is 0. Switches that only matter for the
// lines, or only for the coloured noise, stay uniforms when those are not drawn, so such frames
// share one program.
NoiseVariant NoiseVariantFor(RenderParams& params);

// The variant's defines, one line each; empty for the general program. Also the key of the
// variant's program in a render data.
std::string NoiseVariantDefines(const NoiseVariant& variant);

// The noise fragment source with the variant's defines after its #version line.
std::string NoiseVariantSource(const NoiseVariant& variant);

}  // namespace AESDK_OpenGL
