#include "render/noise_variant.h"

#include "shaders/shader_sources.h"

namespace AESDK_OpenGL {
namespace {

// Kinds and modes that no popup offers stay uniforms: the program count stays small.
bool InRange(A_long value, A_long last) {
    return value >= 1 && value <= last;
}

}  // namespace

NoiseVariant NoiseVariantFor(RenderParams& p) {
    NoiseVariant v;
    const auto fix = [&v](const char* name, int value) { v.fixed.emplace_back(name, value); };
    // Each value is the one the noise pass gives the switch's uniform.
    if (InRange(p.NoiseType, 4)) {
        fix("NOISE_TYPE", p.NoiseType);
    }
    if (!p.LoopEvolution) {
        fix("LOOP_EVOLUTION", 0);
    }
    const MainParams layers[] = {MainParams::Layer1, MainParams::Layer2, MainParams::Layer3};
    const char* const layerSwitches[] = {"USE_LAYER1", "USE_LAYER2", "USE_LAYER3"};
    for (size_t i = 0; i < 3; ++i) {
        if (p.LayerWorld(layers[i]) == nullptr) {
            fix(layerSwitches[i], 0);
        }
    }
    if (!p.NoiseBottomCroppingEnabled) {
        fix("NOISE_BOTTOM_CROPPING", 0);
    }
    if (!p.NoiseTopCroppingEnabled) {
        fix("NOISE_TOP_CROPPING", 0);
    }
    const int noiseVisible = NoiseVisibleUniform(p);
    if (noiseVisible != 1) {
        fix("NOISE_VISIBLE", noiseVisible);
    } else if (InRange(p.ColorizeMode, 3)) {
        fix("COLORIZE_MODE", p.ColorizeMode);
    }
    // The shader draws the lines where the float uniform linesVisible is exactly 1.
    const bool lines = LinesVisibleUniform(p) == 1.0f;
    fix("LINES_VISIBLE", lines ? 1 : 0);
    if (!lines) {
        return v;
    }
    if (InRange(p.LinesAlphaNoiseType, 4)) {
        fix("LINES_ALPHA_NOISE_TYPE", p.LinesAlphaNoiseType);
    }
    if (!p.LinesAlphaNoiseLoopEvolution) {
        fix("LINES_ALPHA_NOISE_LOOP_EVOLUTION", 0);
    }
    if (AlphaRandomizeUniform(p) == 0.0f) {
        fix("ONE_ALPHA_NOISE", 1);
    }
    if (InRange(p.LinesBlendMode, 3)) {
        fix("LINES_BLEND_MODE", p.LinesBlendMode);
    }
    if (!p.LinesBottomCroppingEnabled) {
        fix("LINES_BOTTOM_CROPPING", 0);
    }
    if (!p.LinesTopCroppingEnabled) {
        fix("LINES_TOP_CROPPING", 0);
    }
    return v;
}

std::string NoiseVariantDefines(const NoiseVariant& variant) {
    std::string defines;
    for (const auto& [name, value] : variant.fixed) {
        defines += "#define " + name + ' ' + std::to_string(value) + '\n';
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
