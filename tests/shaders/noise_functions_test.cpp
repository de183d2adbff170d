// The noise source's functions, each evaluated on the GPU at chosen arguments and compared with
// the same formula computed on the CPU (reference_noise.h).
//
// Tolerances: llvmpipe's sin and cos are accurate to a few float ulps, not exact. Where a
// result is a smooth function of a few sines the difference stays below about 1e-6; the warp
// steps of the Fluid kind and the Smoke swirl pass errors on with some gain, hence their wider
// bounds. The sine-based hashes multiply sin by 43758.5: one ulp of that product is 2^-8, so
// rand and hash2 are compared to within two such steps.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/shaders/noise_programs.h"
#include "tests/shaders/reference_noise.h"
#include "tests/support/test_gl_context.h"

namespace kavel_test {
namespace {

namespace ref = reference;

class NoiseFunctions : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        context_ = std::make_unique<ScopedGlContext>();
        probe_ = std::make_unique<NoiseProbe>();
    }
    static void TearDownTestSuite() {
        probe_.reset();
        context_.reset();
    }

    void SetUp() override { SetDefaultNoiseUniforms(probe_->runner()); }

    static ShaderRunner& runner() { return probe_->runner(); }

    static std::vector<Rgba> Evaluate(Probe function, const std::vector<ProbeArgs>& args) {
        return probe_->Evaluate(function, args);
    }

    static std::unique_ptr<ScopedGlContext> context_;
    static std::unique_ptr<NoiseProbe> probe_;
};

std::unique_ptr<ScopedGlContext> NoiseFunctions::context_;
std::unique_ptr<NoiseProbe> NoiseFunctions::probe_;

// Arguments of noiseWithLoop in the probe's layout.
struct NoiseCall {
    float px, py;
    int kind;
    float evolution;
    int loop;
    float scale_x, scale_y, offset_x, offset_y;
    float speed;
    int complexity;

    ProbeArgs Args() const {
        return {{px, py, static_cast<float>(kind), evolution},
                {scale_x, scale_y, offset_x, offset_y},
                {speed, static_cast<float>(complexity), static_cast<float>(loop), 0.0f}};
    }
    double Qx() const { return static_cast<double>(px) * scale_x + offset_x; }
    double Qy() const { return static_cast<double>(py) * scale_y + offset_y; }
};

// Distance on the circle of fract values, so 0.999 and 0.001 count as close.
double FractDistance(double a, double b) {
    const double d = std::abs(a - b);
    return std::min(d, 1.0 - d);
}

TEST_F(NoiseFunctions, Hash33IsExactIntegerHashOfTruncatedCoordinates) {
    // Fractions truncate toward zero, negative coordinates keep their two's-complement bits.
    const std::vector<Rgba> points = {{0, 0, 0, 0},           {1, 2, 3, 0},
                                      {-1, 5, -7, 0},         {123, -456, 789, 0},
                                      {-1.7f, 2.9f, 0.5f, 0}, {65535, -65536, 4095, 0},
                                      {1e6f, 3, -2, 0}};
    std::vector<ProbeArgs> args;
    for (const Rgba& p : points) {
        args.push_back({p});
    }
    const auto results = Evaluate(Probe::Hash33, args);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto expected = ref::Hash33(points[i][0], points[i][1], points[i][2]);
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(results[i][c], expected[c]) << "point " << i << " component " << c;
        }
    }
}

TEST_F(NoiseFunctions, RandAndHash2FollowTheirWeights) {
    // Coordinates with zero or power-of-two scaled parts keep the float dot products exact, so
    // only the sine differs between GPU and CPU. (0, 1) isolates rand's second weight 4.1414.
    const std::vector<std::array<float, 2>> points = {
        {0, 0}, {1, 0}, {0, 1}, {0.5f, 0.25f}, {-2, 0.5f}, {4, 8}, {0.125f, -0.75f}, {16, -32}};
    std::vector<ProbeArgs> args;
    for (const auto& p : points) {
        args.push_back({{p[0], p[1], 0, 0}});
    }
    const auto rands = Evaluate(Probe::Rand, args);
    const auto hashes = Evaluate(Probe::Hash2, args);
    constexpr double kTolerance = 2.0 / 256.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [x, y] = points[i];
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_LE(FractDistance(rands[i][0], ref::Rand(x, y)), kTolerance);
        const auto expected = ref::Hash2(x, y);
        EXPECT_LE(FractDistance(hashes[i][0], expected[0]), kTolerance);
        EXPECT_LE(FractDistance(hashes[i][1], expected[1]), kTolerance);
    }
}

TEST_F(NoiseFunctions, FluidKindWarpsTheScaledPointComplexityMinusOneTimes) {
    // Complexity 1 is the plain product of sines of the scaled and offset point; every further
    // step warps with the evolution, the speed and amplitude 1/i.
    const std::vector<NoiseCall> calls = {
        {0.3f, 0.7f, 1, 50.0f, 0, 2.0f, 3.0f, 0.1f, -0.2f, 0.01f, 1},
        {0.3f, 0.7f, 1, 0.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.01f, 2},
        {0.8f, 0.1f, 1, 30.0f, 0, 1.5f, 0.5f, 0.25f, 0.0f, 0.02f, 3},
        {0.5f, 0.5f, 1, -120.0f, 0, 1.0f, 1.0f, 0.0f, 0.4f, 0.005f, 6},
    };
    std::vector<ProbeArgs> args;
    for (const NoiseCall& call : calls) {
        args.push_back(call.Args());
    }
    const auto results = Evaluate(Probe::NoiseWithLoop, args);
    for (size_t i = 0; i < calls.size(); ++i) {
        const NoiseCall& c = calls[i];
        const double expected =
            ref::Fluid(c.Qx(), c.Qy(), c.evolution, c.speed, {1.0, 1.0}, c.complexity);
        EXPECT_NEAR(results[i][0], expected, 2e-5) << "complexity " << c.complexity;
    }
}

TEST_F(NoiseFunctions, VoronoiAndWorleyKindsScaleTheirArguments) {
    // Voronoi: voronoi(6q, evolution * speed, complexity / 100). Its cell offsets come from
    // hash2, taken from the GPU so that the smooth minimum is checked without the hash's
    // sine error. Worley: the three octaves of worleyNoise at (q, evolution * speed * 0.1)
    // times the uniform complexity (passing another complexity argument changes nothing).
    runner().Set("complexity", 3);
    const std::vector<NoiseCall> calls = {
        {0.3f, 0.7f, 2, 40.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.01f, 4},
        {0.9f, 0.2f, 2, 200.0f, 0, 2.0f, 0.5f, -0.3f, 0.1f, 0.02f, 50},
        {0.6f, 0.45f, 2, 0.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.01f, 100},
        {0.3f, 0.7f, 4, 40.0f, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.01f, 4},
        {0.9f, 0.2f, 4, 700.0f, 0, 2.0f, 0.5f, -0.3f, 0.1f, 0.02f, 77},
    };
    std::vector<ProbeArgs> args;
    for (const NoiseCall& call : calls) {
        args.push_back(call.Args());
    }
    const auto results = Evaluate(Probe::NoiseWithLoop, args);

    const auto gpu_hash2 = [](ref::Vec2 cell) {
        const auto h = Evaluate(
            Probe::Hash2, {{{static_cast<float>(cell[0]), static_cast<float>(cell[1]), 0, 0}}});
        return ref::Vec2{h[0][0], h[0][1]};
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const NoiseCall& c = calls[i];
        double expected = 0.0;
        if (c.kind == 2) {
            expected = ref::Voronoi({6.0 * c.Qx(), 6.0 * c.Qy()}, c.evolution * c.speed,
                                    c.complexity / 100.0, gpu_hash2);
        } else {
            const double f = 3.0;
            const ref::Vec3 p{c.Qx(), c.Qy(), c.evolution * c.speed * 0.1};
            const auto octave = [&](double m) {
                return ref::Worley({p[0] * f * m, p[1] * f * m, p[2] * f * m}, f * m);
            };
            expected = octave(1) * 0.625 + octave(2) * 0.25 + octave(4) * 0.125;
        }
        EXPECT_NEAR(results[i][0], expected, 1e-5) << "call " << i;
    }
}

TEST_F(NoiseFunctions, KindsOutsideOneToFourGiveZero) {
    const auto results = Evaluate(
        Probe::NoiseWithLoop, {NoiseCall{0.3f, 0.7f, 0, 10.0f, 0, 1, 1, 0, 0, 0.01f, 4}.Args(),
                               NoiseCall{0.3f, 0.7f, 5, 10.0f, 1, 1, 1, 0, 0, 0.01f, 4}.Args()});
    EXPECT_EQ(results[0][0], 0.0f);
    EXPECT_EQ(results[1][0], 0.0f);
}

TEST_F(NoiseFunctions, LoopAtHalfPeriodMixesEvenlyWithOnePeriodEarlier) {
    // 180 degrees is phase 0.5: the even mix of the kind at 180 and at -180 degrees.
    const NoiseCall looped{0.4f, 0.6f, 1, 180.0f, 1, 1, 1, 0, 0, 0.01f, 4};
    NoiseCall at_plus = looped;
    at_plus.loop = 0;
    NoiseCall at_minus = at_plus;
    at_minus.evolution = -180.0f;
    const auto r = Evaluate(Probe::NoiseWithLoop, {looped.Args(), at_plus.Args(), at_minus.Args()});
    EXPECT_NE(r[1][0], r[2][0]);
    EXPECT_NEAR(r[0][0], 0.5 * (r[1][0] + r[2][0]), 1e-6);
}

TEST_F(NoiseFunctions, SmokeKindSwirlsOneStepPerTenthOfComplexity) {
    // Steps = floor(1 + complexity / 10), each weighted 1 / (1 + complexity / 10). The GPU's
    // own fbm3/fbm5 build the comparison swirls, so they agree to float rounding; a swirl with
    // one step more or less differs by far more.
    struct Case {
        int complexity;
        int steps;
    };
    const std::vector<Case> cases = {{1, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {100, 11}};
    for (const Case& c : cases) {
        runner().Set("complexity", c.complexity);
        const float weight = 1.0f / (1.0f + static_cast<float>(c.complexity) * 0.1f);
        std::vector<ProbeArgs> args;
        for (int steps = c.steps - 1; steps <= c.steps + 1; ++steps) {
            args.push_back({{0.3f, 0.6f, 0.7f, static_cast<float>(steps)}, {weight, 0, 0, 0}});
        }
        const auto r = Evaluate(Probe::SmokeSteps, args);
        SCOPED_TRACE("complexity " + std::to_string(c.complexity));
        EXPECT_NEAR(r[1][0], r[1][1], 1e-6);
        EXPECT_GT(std::abs(r[0][0] - r[0][1]), 1e-4);
        EXPECT_GT(std::abs(r[2][0] - r[2][1]), 1e-4);
    }
}

TEST_F(NoiseFunctions, SmokeKindSwirlsFractalSimplexNoise) {
    // The kind at (q, evolution * speed * 0.1) with the uniform complexity, against the swirl
    // of fbm3 and fbm5 computed on the CPU. The swirl carries the noise's float rounding on
    // through its steps, hence 1e-4.
    const std::vector<NoiseCall> calls = {
        {0.3f, 0.6f, 3, 70.0f, 0, 2.0f, 1.0f, 0.5f, 0.0f, 0.1f, 1},
        {0.8f, 0.1f, 3, -300.0f, 0, 1.0f, 3.0f, 0.0f, -0.4f, 0.01f, 25},
    };
    for (const NoiseCall& c : calls) {
        runner().Set("complexity", c.complexity);
        const auto r = Evaluate(Probe::NoiseWithLoop, {c.Args()});
        const double expected =
            ref::Smoke({c.Qx(), c.Qy()}, c.evolution * c.speed * 0.1, c.complexity);
        EXPECT_NEAR(r[0][0], expected, 1e-4) << "complexity " << c.complexity;
    }
}

TEST_F(NoiseFunctions, SimplexAndPerlinNoiseMatchTheirFormulas) {
    std::vector<ProbeArgs> args;
    std::vector<ref::Vec3> points;
    for (int i = 0; i < 24; ++i) {
        const ref::Vec3 p{0.37 * i - 3.1, 0.355 * i, 1.3 - 0.13 * i};
        points.push_back(p);
        args.push_back(
            {{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0}});
    }
    const auto simplex = Evaluate(Probe::Simplex, args);
    const auto perlin = Evaluate(Probe::PerlinNoise, args);
    for (size_t i = 0; i < points.size(); ++i) {
        const ref::Vec3 p{args[i].a[0], args[i].a[1], args[i].a[2]};
        EXPECT_NEAR(simplex[i][0], ref::Simplex(p), 2e-6) << "point " << i;
        EXPECT_NEAR(perlin[i][0], ref::Perlin(p), 1e-6) << "point " << i;
    }
}

TEST_F(NoiseFunctions, IsolineFadesOverPixelDistanceFromTheNearestLevel) {
    struct Case {
        float val, lg, ref, pas, thickness;
        double expected;  // negative: from the formula
    };
    const std::vector<Case> cases = {
        {0.5f, 0.01f, 0.5f, 1.0f, 1.0f, -1},     // on the level
        {0.503f, 0.01f, 0.5f, 1.0f, 1.0f, -1},   // 0.3 px out: solid part
        {0.508f, 0.01f, 0.5f, 1.0f, 1.0f, -1},   // 0.8 px out: inside the fade
        {0.52f, 0.01f, 0.5f, 1.0f, 1.0f, -1},    // 2 px out: away
        {2.496f, 0.01f, 0.5f, 1.0f, 2.0f, -1},   // the level repeats every pas
        {-0.705f, 0.02f, 0.3f, 1.0f, 0.5f, -1},  // and below zero
        {0.25f, 0.01f, 0.0f, 0.5f, 1.0f, -1},    // other spacing
        // Flat value (no screen-space gradient): on a level it is on the line, elsewhere not.
        {0.5f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0},
        {0.6f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0},
    };
    std::vector<ProbeArgs> args;
    for (const Case& c : cases) {
        args.push_back({{c.val, c.lg, c.ref, c.pas}, {c.thickness, 0, 0, 0}});
    }
    const auto r = Evaluate(Probe::Isoline, args);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const double expected =
            c.expected >= 0 ? c.expected : ref::Isoline(c.val, c.lg, c.ref, c.pas, c.thickness);
        EXPECT_NEAR(r[i][0], expected, 1e-4) << "case " << i;
        EXPECT_FALSE(std::isnan(r[i][0])) << "case " << i;
    }
}

// getHeight with the noise held at one known value n0 (Fluid kind, complexity 1, scale 0:
// every point maps onto the offset).
class Height : public NoiseFunctions {
  protected:
    static constexpr float kOffsetX = 0.4f;
    static constexpr float kOffsetY = 0.9f;

    void SetUp() override {
        NoiseFunctions::SetUp();
        runner().Set("complexity", 1);
        runner().Set("scale", 0.0f, 0.0f);
        runner().Set("offsetX", kOffsetX);
        runner().Set("offsetY", kOffsetY);
    }

    static double Noise() { return ref::Fluid(kOffsetX, kOffsetY, 0, 0, {1, 1}, 1); }

    // One layer pixel given as straight (r, g, b, a), stored in the host's order (a, r, g, b).
    static std::unique_ptr<FloatTexture> LayerPixel(Rgba rgba) {
        return std::make_unique<FloatTexture>(
            1, 1, std::vector<Rgba>{{rgba[3], rgba[0], rgba[1], rgba[2]}});
    }

    static Rgba HeightAt() { return Evaluate(Probe::GetHeight, {{{0.5f, 0.5f, 0, 0}}})[0]; }
};

TEST_F(Height, ContrastScalesAndBrightnessAdds) {
    runner().Set("noiseContrast", 50.0f);
    runner().Set("noiseBrightness", 10.0f);
    const Rgba h = HeightAt();
    EXPECT_NEAR(h[0], 0.5 * Noise() + 0.1, 1e-6);
    EXPECT_EQ(h[1], 1.0f);
}

TEST_F(Height, LayersMultiplyAndAddTheirMeanBrightnessTimesAlpha) {
    struct Case {
        const char* name;
        bool layer1;
        Rgba pixel1;
        int lightness_invert1, alpha_invert1;
        float mult1, threshold;
        bool layer2;
        Rgba pixel2;
        int lightness_invert2, alpha_invert2;
        float mult2, brightness;
        double noise_factor, added, alpha;  // height = noise_factor * n0 + added
    };
    const std::vector<Case> cases = {
        {"layer 1 scales",
         true,
         {0.2f, 0.4f, 0.6f, 0.5f},
         0,
         0,
         2.0f,
         0.25f,
         false,
         {},
         0,
         0,
         1.0f,
         0.0f,
         2.0 * 0.4 * 0.5,
         0.0,
         1.0},
        {"transparent layer 1 zeroes height and alpha",
         true,
         {0.9f, 0.9f, 0.9f, 0.0f},
         0,
         0,
         1.0f,
         0.1f,
         false,
         {},
         0,
         0,
         1.0f,
         20.0f,
         0.0,
         0.2,
         0.0},
        {"threshold 0 keeps the alpha",
         true,
         {0.9f, 0.9f, 0.9f, 0.0f},
         0,
         0,
         1.0f,
         0.0f,
         false,
         {},
         0,
         0,
         1.0f,
         0.0f,
         0.0,
         0.0,
         1.0},
        {"inverted opaque white counts as black and transparent",
         true,
         {1, 1, 1, 1},
         1,
         1,
         1.0f,
         0.5f,
         false,
         {},
         0,
         0,
         1.0f,
         30.0f,
         0.0,
         0.3,
         0.0},
        {"inverted lightness",
         true,
         {0.2f, 0.4f, 0.6f, 1.0f},
         1,
         0,
         1.0f,
         0.0f,
         false,
         {},
         0,
         0,
         1.0f,
         0.0f,
         0.6,
         0.0,
         1.0},
        {"layer 2 adds, negative multiplier lowers",
         false,
         {},
         0,
         0,
         1.0f,
         0.0f,
         true,
         {0.3f, 0.6f, 0.9f, 0.5f},
         0,
         0,
         -1.0f,
         0.0f,
         1.0,
         -0.3,
         1.0},
        {"layer 2 inverted, no threshold of its own",
         false,
         {},
         0,
         0,
         1.0f,
         0.5f,
         true,
         {0.3f, 0.6f, 0.9f, 1.0f},
         1,
         1,
         2.0f,
         0.0f,
         1.0,
         0.0,
         1.0},
        {"layer 2 after layer 1",
         true,
         {0.5f, 0.5f, 0.5f, 1.0f},
         0,
         0,
         1.0f,
         0.0f,
         true,
         {0.2f, 0.2f, 0.2f, 1.0f},
         0,
         1,
         1.0f,
         0.0f,
         0.5,
         0.0,
         1.0},
        {"layer 2 with inverted alpha",
         false,
         {},
         0,
         0,
         1.0f,
         0.0f,
         true,
         {0.2f, 0.2f, 0.2f, 0.25f},
         0,
         1,
         1.0f,
         0.0f,
         1.0,
         0.15,
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto texture1 = LayerPixel(c.pixel1);
        const auto texture2 = LayerPixel(c.pixel2);
        runner().Set("useLayer1", c.layer1 ? 1 : 0);
        runner().Set("layer1LightnessInvert", c.lightness_invert1);
        runner().Set("layer1AlphaInvert", c.alpha_invert1);
        runner().Set("layer1Mult", c.mult1);
        runner().Set("alphaThreshold", c.threshold);
        runner().Set("useLayer2", c.layer2 ? 1 : 0);
        runner().Set("layer2LightnessInvert", c.lightness_invert2);
        runner().Set("layer2AlphaInvert", c.alpha_invert2);
        runner().Set("layer2Mult", c.mult2);
        runner().Set("noiseBrightness", c.brightness);
        runner().BindTexture(0, c.layer1 ? texture1.get() : nullptr);
        runner().BindTexture(1, c.layer2 ? texture2.get() : nullptr);
        const Rgba h = HeightAt();
        runner().BindTexture(0, nullptr);
        runner().BindTexture(1, nullptr);
        EXPECT_NEAR(h[0], c.noise_factor * Noise() + c.added, 2e-6);
        EXPECT_EQ(h[1], c.alpha);
    }
}

TEST_F(Height, SixteenBitLayerSamplesAreBroughtToOne) {
    // A 16-bit host value 32768 arrives as 32768/65535 and multiplier16bit brings it to 1.
    const float sample = 32768.0f / 65535.0f;
    const auto texture = LayerPixel({sample, sample, sample, sample});
    runner().Set("useLayer1", 1);
    runner().Set("multiplier16bit", 65535.0f / 32768.0f);
    runner().BindTexture(0, texture.get());
    const Rgba h = HeightAt();
    runner().BindTexture(0, nullptr);
    EXPECT_NEAR(h[0], Noise(), 1e-6);
}

TEST_F(Height, CutsSoftenTheAlphaAndLeaveTheHeight) {
    // Height held at 0 (contrast 0) plus the brightness. A zero feather is a hard step: a
    // height on the threshold counts as below it, so the bottom cut drops it and the top cut
    // keeps it.
    struct Case {
        bool bottom;
        float threshold, feather, height;
        double alpha;  // negative: smoothstep of the cut
    };
    const std::vector<Case> cases = {
        {true, 0.2f, 0.4f, 0.3f, -1},    {true, 0.2f, 0.4f, 0.1f, 0.0},
        {true, 0.2f, 0.4f, 0.7f, 1.0},   {false, 0.6f, 0.4f, 0.5f, -1},
        {false, 0.6f, 0.4f, 0.7f, 0.0},  {false, 0.6f, 0.4f, 0.1f, 1.0},
        {true, 0.0f, 0.0f, 0.0f, 0.0},   {false, 0.0f, 0.0f, 0.0f, 1.0},
        {true, 0.25f, 0.0f, 0.0f, 0.0},  {false, 0.25f, 0.0f, 0.0f, 1.0},
        {true, -0.25f, 0.0f, 0.0f, 1.0}, {false, -0.25f, 0.0f, 0.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bottom ? "bottom" : "top") + " threshold " +
                     std::to_string(c.threshold) + " feather " + std::to_string(c.feather) +
                     " height " + std::to_string(c.height));
        SetUp();
        runner().Set("noiseContrast", 0.0f);
        runner().Set("noiseBrightness", c.height * 100.0f);
        runner().Set(c.bottom ? "noiseBottomCroppingEnabled" : "noiseTopCroppingEnabled", 1);
        runner().Set(c.bottom ? "noiseBottomCroppingThreshold" : "noiseTopCroppingThreshold",
                     c.threshold);
        runner().Set(c.bottom ? "noiseBottomCroppingFeather" : "noiseTopCroppingFeather",
                     c.feather);
        runner().Set(c.bottom ? "noiseTopCroppingEnabled" : "noiseBottomCroppingEnabled", 0);
        const Rgba h = HeightAt();
        const double expected =
            c.alpha >= 0 ? c.alpha
            : c.bottom   ? ref::Smoothstep(c.threshold, c.threshold + c.feather, h[0])
                         : 1.0 - ref::Smoothstep(c.threshold - c.feather, c.threshold, h[0]);
        EXPECT_NEAR(h[0], c.height, 1e-6);
        EXPECT_NEAR(h[1], expected, 1e-6);
    }
}

}  // namespace
}  // namespace kavel_test
