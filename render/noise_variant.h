// The noise program built for the values of the switches that choose the shader's code paths:
// the noise source with those switches defined as constants after its #version line.
#pragma once

#include <string>

#include "effect/render_params.h"

namespace AESDK_OpenGL {

// A switch left at its "not fixed" value stays a uniform. All switches unfixed is the general
// program, the source as it stands.
struct NoiseVariant {
    int noiseType = 0;                    // 1 to 4 fixes the main noise kind; 0: not fixed
    int linesVisible = -1;                // 0 or 1 fixes whether the lines are drawn; -1: not fixed
    int linesAlphaNoiseType = 0;          // 1 to 4 fixes the lines' alpha-noise kind; 0: not fixed
    bool loopEvolutionOff = false;        // the main noise's evolution loop is off
    bool linesAlphaNoiseLoopOff = false;  // the alpha noise's evolution loop is off
    bool oneAlphaNoise = false;           // alphaRandomize is 0: one alpha noise for all lines

    bool operator==(const NoiseVariant&) const = default;
};

// The variant that draws a frame with these parameters exactly as the general program does.
// Switches that only matter for the lines stay unfixed when the lines are not drawn, so such
// frames share one program.
NoiseVariant NoiseVariantFor(const RenderParams& params);

// The variant's defines, one line each; empty for the general program. Also the key of the
// variant's program in a render data.
std::string NoiseVariantDefines(const NoiseVariant& variant);

// The noise fragment source with the variant's defines after its #version line.
std::string NoiseVariantSource(const NoiseVariant& variant);

}  // namespace AESDK_OpenGL
