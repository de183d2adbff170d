#include "render/noise_variant.h"

#include "shaders/shader_sources.h"

namespace AESDK_OpenGL {
namespace {

// Kinds outside 1 to 4 (no popup offers them) stay uniforms: the program count stays small.
int FixedKind(A_long kind) {
    return kind >= 1 && kind <= 4 ? static_cast<int>(kind) : 0;
}

}  // namespace

NoiseVariant NoiseVariantFor(const RenderParams& params) {
    NoiseVariant v;
    v.noiseType = FixedKind(params.NoiseType);
    v.loopEvolutionOff = !params.LoopEvolution;
    // The shader draws the lines where the uniform linesVisible is exactly 1.0.
    v.linesVisible = static_cast<float>(params.LinesVisible) == 1.0f ? 1 : 0;
    if (v.linesVisible == 1) {
        v.linesAlphaNoiseType = FixedKind(params.LinesAlphaNoiseType);
        v.linesAlphaNoiseLoopOff = !params.LinesAlphaNoiseLoopEvolution;
        // The value the uniform alphaRandomize receives.
        v.oneAlphaNoise = static_cast<float>(params.AlphaRandomize * 0.01) == 0.0f;
    }
    return v;
}

std::string NoiseVariantDefines(const NoiseVariant& v) {
    std::string defines;
    const auto define = [&defines](const char* name, int value) {
        defines += "#define ";
        defines += name;
        defines += ' ';
        defines += std::to_string(value);
        defines += '\n';
    };
    if (v.noiseType != 0) {
        define("NOISE_TYPE", v.noiseType);
    }
    if (v.loopEvolutionOff) {
        define("LOOP_EVOLUTION", 0);
    }
    if (v.linesVisible >= 0) {
        define("LINES_VISIBLE", v.linesVisible);
    }
    if (v.linesAlphaNoiseType != 0) {
        define("LINES_ALPHA_NOISE_TYPE", v.linesAlphaNoiseType);
    }
    if (v.linesAlphaNoiseLoopOff) {
        define("LINES_ALPHA_NOISE_LOOP_EVOLUTION", 0);
    }
    if (v.oneAlphaNoise) {
        define("ONE_ALPHA_NOISE", 1);
    }
    return defines;
}

std::string NoiseVariantSource(const NoiseVariant& variant) {
    // GLSL wants the #version directive first; the defines follow it.
    const std::string source = noiseFragmentShader;
    const size_t afterVersion = source.find('\n') + 1;
    return source.substr(0, afterVersion) + NoiseVariantDefines(variant) +
           source.substr(afterVersion);
}

}  // namespace AESDK_OpenGL
