/*
 * Builds the two test programs around the noise fragment source. MakeNoiseRunner compiles that
 * source unchanged. NoiseProbe compiles a copy whose main is renamed, so kProbeMain can supply its
 * own main that calls one noise function per output pixel. Both pass through
 * SetDefaultNoiseUniforms before use. NoiseProbe::Evaluate packs each argument set into one column
 * of a three-row float texture on unit kProbeArgsUnit, picks the function through the
 * probeFunction uniform and renders one pixel per column, so pixel i holds the result for args[i].
 */
#include "tests/shaders/noise_programs.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "shaders/shader_sources.h"

namespace kavel_test {
namespace {

// Appended to the noise source, whose own main is renamed away by a define.
const char* const kProbeMain = R"glsl(
#undef main
uniform int probeFunction;
uniform sampler2D probeArgs;

float smokeWithSteps(vec2 uv, float evolution, int steps, float stepValue) {
    vec3 v = vec3(uv, evolution);
    for (int k = 0; k < steps; k++) {
        v.xy = v.xy + vec2(fbm3(v), fbm3(vec3(v.xy, v.z + 1000.0))) * stepValue;
    }
    float t = fbm5(v) / 2.0 + 0.5;
    return t * t * t * t * 2.0;
}

void main() {
    int column = int(gl_FragCoord.x);
    vec4 a = texelFetch(probeArgs, ivec2(column, 0), 0);
    vec4 b = texelFetch(probeArgs, ivec2(column, 1), 0);
    vec4 c = texelFetch(probeArgs, ivec2(column, 2), 0);
    vec4 r = vec4(0.0);
    if (probeFunction == 1) r.x = rand(a.xy);
    if (probeFunction == 2) r.xy = hash2(a.xy);
    if (probeFunction == 3) r.xyz = hash33(a.xyz);
    if (probeFunction == 4)
        r.x = noiseWithLoop(a.xy, int(a.z), a.w, int(c.z), b.xy, b.zw, c.x, int(c.y));
    if (probeFunction == 5) r.x = isoline(a.x, a.y, a.z, a.w, b.x);
    if (probeFunction == 6) r.x = perlinNoise(a.xyz);
    if (probeFunction == 7) r.x = simplex(a.xyz);
    if (probeFunction == 8) r.xy = getHeight(a.xy);
    if (probeFunction == 9) {
        r.x = getSmokeNoise(a.xy, a.z);
        r.y = smokeWithSteps(a.xy, a.z, int(a.w), b.x);
    }
    colourOut = r;
}
)glsl";

// Sampler uniforms hold texture unit numbers, and the defaults put the input and gradient samplers
// on units 0 to 4, so the argument texture on unit 7 shares no unit with them.
constexpr int kProbeArgsUnit = 7;

// GLSL needs #version as the first line, so the define that renames the source's main goes right
// after it. The probe's main is appended last, after #undef main, so it keeps the name main.
std::string ProbeSource() {
    const std::string source = noiseFragmentShader;
    const size_t first_line_end = source.find('\n');
    // rfind at position 0 is a starts-with test; a source without that prefix or without any
    // newline throws runtime_error before anything is compiled.
    if (source.rfind("#version 330", 0) != 0 || first_line_end == std::string::npos) {
        throw std::runtime_error("the noise source does not start with #version 330");
    }
    return source.substr(0, first_line_end + 1) + "#define main noiseMain\n" +
           source.substr(first_line_end + 1) + kProbeMain;
}

}  // namespace

// Each value is set only where HasUniform finds the name active, because Set throws
// invalid_argument for any other name. The sampler entries among the ints are texture unit
// numbers, not texel values.
void SetDefaultNoiseUniforms(ShaderRunner& runner) {
    const std::pair<const char*, int> ints[] = {
        {"noiseType", 1},
        {"loopEvolution", 0},
        {"complexity", 4},
        {"useLayer1", 0},
        {"useLayer2", 0},
        {"useLayer3", 0},
        {"layer1LightnessInvert", 0},
        {"layer1AlphaInvert", 0},
        {"layer2LightnessInvert", 0},
        {"layer2AlphaInvert", 0},
        {"noiseBottomCroppingEnabled", 0},
        {"noiseTopCroppingEnabled", 0},
        {"noiseVisible", 1},
        {"colorizeMode", 1},
        {"noiseGradientLoop", 0},
        {"linesBottomCroppingEnabled", 0},
        {"linesTopCroppingEnabled", 0},
        {"linesLoop", 0},
        {"linesCount", 4},
        {"linesGradientLoop", 0},
        {"linesAlphaNoiseType", 1},
        {"linesAlphaNoiseLoopEvolution", 0},
        {"linesAlphaNoiseComplexity", 4},
        {"linesBlendMode", 1},
        {"inputTexture1", 0},
        {"inputTexture2", 1},
        {"inputTexture3", 2},
        {"linesGradientTexture", 3},
        {"noiseGradientTexture", 4},
    };
    const std::pair<const char*, float> floats[] = {
        {"evolution", 0.0f},
        {"fluidSpeed", 0.01f},
        {"offsetX", 0.0f},
        {"offsetY", 0.0f},
        {"noiseContrast", 100.0f},
        {"noiseBrightness", 0.0f},
        {"multiplier16bit", 1.0f},
        {"layer1Mult", 1.0f},
        {"layer2Mult", 1.0f},
        {"alphaThreshold", 0.0f},
        {"noiseBottomCroppingThreshold", -0.01f},
        {"noiseBottomCroppingFeather", 0.0f},
        {"noiseTopCroppingThreshold", 0.99f},
        {"noiseTopCroppingFeather", 0.0f},
        {"noiseGradientOffset", 0.0f},
        {"noiseGradientScale", 1.0f},
        {"noiseGradientScaleBase", 0.0f},
        {"gradientRandomizeAmplitude", 0.0f},
        {"gradientRandomizeFrequency", 0.0f},
        {"randomSeed", 0.0f},
        {"reflectionScale", 1.4f},
        {"linesVisible", 0.0f},
        {"linesBottomCroppingThreshold", -0.01f},
        {"linesBottomCroppingFeather", 0.0f},
        {"linesTopCroppingThreshold", 0.99f},
        {"linesTopCroppingFeather", 0.0f},
        {"linesOffset", 0.0f},
        {"linesWidth", 1.0f},
        {"linesAlpha", 1.0f},
        {"linesGradientOffset", 0.0f},
        {"linesGradientScale", 1.0f},
        {"linesGradientScaleBase", 0.0f},
        {"linesRandomize", 0.0f},
        {"widthRandomize", 0.0f},
        {"gradientRandomize", 0.0f},
        {"alphaRandomize", 0.0f},
        {"linesAlphaNoiseEvolution", 0.0f},
        {"linesAlphaNoiseSpeed", 0.01f},
        {"linesAlphaThreshold", 0.0f},
    };
    const std::pair<const char*, std::array<float, 2>> vec2s[] = {
        {"scale", {1.0f, 1.0f}},
        {"linesAlphaNoiseScale", {1.0f, 1.0f}},
        {"linesAlphaNoiseOffset", {0.0f, 0.0f}},
    };
    // The probe's renamed main no longer reads some of these; they are skipped there.
    for (const auto& [name, value] : ints) {
        if (runner.HasUniform(name)) {
            runner.Set(name, value);
        }
    }
    for (const auto& [name, value] : floats) {
        if (runner.HasUniform(name)) {
            runner.Set(name, value);
        }
    }
    for (const auto& [name, value] : vec2s) {
        if (runner.HasUniform(name)) {
            runner.Set(name, value[0], value[1]);
        }
    }
}

// The defaults are applied once; a test can override any of them later through the returned
// runner.
std::unique_ptr<ShaderRunner> MakeNoiseRunner() {
    auto runner = std::make_unique<ShaderRunner>(noiseFragmentShader);
    SetDefaultNoiseUniforms(*runner);
    return runner;
}

// Defaults come first, then the argument sampler is pointed at kProbeArgsUnit once; after that,
// Evaluate only changes which texture sits on that unit.
NoiseProbe::NoiseProbe() : runner_(std::make_unique<ShaderRunner>(ProbeSource())) {
    SetDefaultNoiseUniforms(*runner_);
    runner_->Set("probeArgs", kProbeArgsUnit);
}

// Texel row 0 holds every a, row 1 every b and row 2 every c. With three argument sets the texture
// is 3 by 3, and column 1 carries args[1].a, .b and .c, which the probe reads by texelFetch at
// gl_FragCoord.x. An empty args gives a zero-wide texture, which FloatTexture rejects with
// invalid_argument.
std::vector<Rgba> NoiseProbe::Evaluate(Probe function, const std::vector<ProbeArgs>& args) {
    const int count = static_cast<int>(args.size());
    std::vector<Rgba> texels(args.size() * 3);
    for (size_t i = 0; i < args.size(); ++i) {
        texels[i] = args[i].a;
        texels[args.size() + i] = args[i].b;
        texels[2 * args.size() + i] = args[i].c;
    }
    const FloatTexture arg_texture(count, 3, texels);
    runner_->Set("probeFunction", static_cast<int>(function));
    runner_->BindTexture(kProbeArgsUnit, &arg_texture);
    const FloatImage image = runner_->Render(count, 1);
    // arg_texture is destroyed on return, so its name is dropped from the runner first; otherwise
    // a later Render would bind a deleted name.
    runner_->BindTexture(kProbeArgsUnit, nullptr);
    return image.pixels;
}

}  // namespace kavel_test
