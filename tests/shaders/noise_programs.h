// The noise fragment source set up for tests: as a whole program with default uniform values,
// and as a probe that evaluates one of its functions at given arguments.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "tests/shaders/shader_runner.h"

namespace kavel_test {

// The uniforms of the noise program at the effect's default parameter values, as the noise
// pass scales them, with the noise kind Fluid and no layers or lines, except where a neutral
// value keeps the tests' arithmetic plain: the bottom cut off, alpha threshold 0, line width 1
// and gradient randomisation frequency 0.
void SetDefaultNoiseUniforms(ShaderRunner& runner);

// A ShaderRunner for noiseFragmentShader as the module embeds it, with default uniforms.
std::unique_ptr<ShaderRunner> MakeNoiseRunner();

// Functions of the noise source that the probe can call. Arguments come in three vec4 rows
// a, b, c; the result is written to the probe's output pixel.
enum class Probe {
    Rand = 1,    // x = rand(a.xy)
    Hash2 = 2,   // xy = hash2(a.xy)
    Hash33 = 3,  // xyz = hash33(a.xyz)
    // x = noiseWithLoop(a.xy, int(a.z), a.w, int(c.z), b.xy, b.zw, c.x, int(c.y)); with c.z 0
    // that is noiseByType with the same arguments. (The probe calls the kinds from as few
    // places as it can: each call site inlines all four, which the compiler pays dearly for.)
    NoiseWithLoop = 4,
    Isoline = 5,      // x = isoline(a.x, a.y, a.z, a.w, b.x)
    PerlinNoise = 6,  // x = perlinNoise(a.xyz)
    Simplex = 7,      // x = simplex(a.xyz)
    GetHeight = 8,    // xy = getHeight(a.xy)
    SmokeSteps = 9,   // x = getSmokeNoise(a.xy, a.z); y = the same swirl with exactly
                      // int(a.w) steps of weight b.x, built from the source's fbm3/fbm5
};

struct ProbeArgs {
    Rgba a{};
    Rgba b{};
    Rgba c{};
};

class NoiseProbe {
  public:
    NoiseProbe();
    ShaderRunner& runner() { return *runner_; }
    std::vector<Rgba> Evaluate(Probe function, const std::vector<ProbeArgs>& args);

  private:
    std::unique_ptr<ShaderRunner> runner_;
};

}  // namespace kavel_test
