// Properties of the images that the whole noise program (quad vertex stage + noise fragment
// stage, as the noise pass links them) draws into a float target.
#include <gtest/gtest.h>

#include <glbinding/gl/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/shaders/noise_programs.h"
#include "tests/shaders/reference_noise.h"
#include "tests/support/test_gl_context.h"

namespace kavel_test {
namespace {

using namespace gl;

// A gradient texture as the noise pass makes it: 2048 texels, texel i at position i/2047.
// This one holds the position itself in r, g and b.
std::unique_ptr<FloatTexture> IdentityGradient() {
    std::vector<Rgba> texels(2048);
    for (size_t i = 0; i < texels.size(); ++i) {
        const float position = static_cast<float>(i) / 2047.0f;
        texels[i] = {position, position, position, 1.0f};
    }
    return std::make_unique<FloatTexture>(2048, 1, texels);
}

// What IdentityGradient reads at a position (linear filtering between texel centres, clamped to
// the edge texels), and the position that reads a value inside 0 to 1.
double IdentityValueAt(double position) {
    return std::clamp((position * 2048.0 - 0.5) / 2047.0, 0.0, 1.0);
}
double PositionOfIdentityValue(double v) {
    return (v * 2047.0 + 0.5) / 2048.0;
}

std::unique_ptr<FloatTexture> Constant(Rgba rgba) {
    return std::make_unique<FloatTexture>(1, 1, std::vector<Rgba>{rgba});
}

// A layer texture holds the host's channel order (alpha, red, green, blue).
Rgba HostOrder(Rgba rgba) {
    return {rgba[3], rgba[0], rgba[1], rgba[2]};
}

// A layer whose grey level rises from 0 at texel 0 to 1 at texel 255, opaque; drawn into a
// target 256 pixels wide, pixel x gets the grey x/255.
std::unique_ptr<FloatTexture> GreyRampLayer() {
    std::vector<Rgba> texels(256);
    for (size_t i = 0; i < texels.size(); ++i) {
        const float grey = static_cast<float>(i) / 255.0f;
        texels[i] = HostOrder({grey, grey, grey, 1.0f});
    }
    return std::make_unique<FloatTexture>(256, 1, texels);
}

double MaxDifference(const FloatImage& a, const FloatImage& b) {
    double max = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (size_t c = 0; c < 4; ++c) {
            max = std::max(max, static_cast<double>(std::abs(a.pixels[i][c] - b.pixels[i][c])));
        }
    }
    return max;
}

constexpr int kTextureUnitLayer1 = 0;
constexpr int kTextureUnitLayer2 = 1;
constexpr int kTextureUnitLayer3 = 2;
constexpr int kTextureUnitLinesGradient = 3;
constexpr int kTextureUnitNoiseGradient = 4;

class NoiseImages : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        context_ = std::make_unique<ScopedGlContext>();
        runner_ = MakeNoiseRunner();
    }
    static void TearDownTestSuite() {
        runner_.reset();
        context_.reset();
    }

    void SetUp() override {
        SetDefaultNoiseUniforms(*runner_);
        for (int unit = 0; unit <= kTextureUnitNoiseGradient; ++unit) {
            runner_->BindTexture(unit, nullptr);
        }
    }
    void TearDown() override {
        for (int unit = 0; unit <= kTextureUnitNoiseGradient; ++unit) {
            runner_->BindTexture(unit, nullptr);
        }
    }

    static ShaderRunner& runner() { return *runner_; }

    // Colours the noise by its height: r = g = b = the gradient position's identity value.
    void ShowHeightAsGrey() {
        identity_ = IdentityGradient();
        runner().BindTexture(kTextureUnitNoiseGradient, identity_.get());
    }

    // A height that rises with x (pixel x of a 256-wide target: x/255), from layer 2 alone.
    void UseRampHeight() {
        ramp_ = GreyRampLayer();
        runner().Set("noiseContrast", 0.0f);
        runner().Set("useLayer2", 1);
        runner().BindTexture(kTextureUnitLayer2, ramp_.get());
    }

    static std::unique_ptr<ScopedGlContext> context_;
    static std::unique_ptr<ShaderRunner> runner_;
    std::unique_ptr<FloatTexture> identity_;
    std::unique_ptr<FloatTexture> ramp_;
};

std::unique_ptr<ScopedGlContext> NoiseImages::context_;
std::unique_ptr<ShaderRunner> NoiseImages::runner_;

TEST_F(NoiseImages, ProgramHasEveryUniformOfTheNoisePassWithItsType) {
    // Every uniform the noise pass sets, and nothing else: a misspelt or mistyped declaration
    // would leave a parameter without effect.
    const std::map<std::string, GLenum> expected = {
        {"ModelviewProjection", GL_FLOAT_MAT4},
        {"multiplier16bit", GL_FLOAT},
        {"noiseGradientOffset", GL_FLOAT},
        {"noiseGradientScale", GL_FLOAT},
        {"noiseGradientScaleBase", GL_FLOAT},
        {"noiseBottomCroppingEnabled", GL_INT},
        {"noiseBottomCroppingThreshold", GL_FLOAT},
        {"noiseBottomCroppingFeather", GL_FLOAT},
        {"noiseTopCroppingEnabled", GL_INT},
        {"noiseTopCroppingThreshold", GL_FLOAT},
        {"noiseTopCroppingFeather", GL_FLOAT},
        {"alphaThreshold", GL_FLOAT},
        {"layer1Mult", GL_FLOAT},
        {"layer2Mult", GL_FLOAT},
        {"layer1LightnessInvert", GL_INT},
        {"layer2LightnessInvert", GL_INT},
        {"layer1AlphaInvert", GL_INT},
        {"layer2AlphaInvert", GL_INT},
        {"offsetX", GL_FLOAT},
        {"offsetY", GL_FLOAT},
        {"noiseType", GL_INT},
        {"noiseContrast", GL_FLOAT},
        {"noiseBrightness", GL_FLOAT},
        {"evolution", GL_FLOAT},
        {"loopEvolution", GL_INT},
        {"complexity", GL_INT},
        {"fluidSpeed", GL_FLOAT},
        {"scale", GL_FLOAT_VEC2},
        {"noiseVisible", GL_INT},
        {"colorizeMode", GL_INT},
        {"linesBlendMode", GL_INT},
        {"linesCount", GL_INT},
        {"linesWidth", GL_FLOAT},
        {"linesVisible", GL_FLOAT},
        {"noiseGradientLoop", GL_INT},
        {"gradientRandomizeAmplitude", GL_FLOAT},
        {"gradientRandomizeFrequency", GL_FLOAT},
        {"reflectionScale", GL_FLOAT},
        {"linesOffset", GL_FLOAT},
        {"linesLoop", GL_INT},
        {"linesBottomCroppingEnabled", GL_INT},
        {"linesBottomCroppingThreshold", GL_FLOAT},
        {"linesBottomCroppingFeather", GL_FLOAT},
        {"linesTopCroppingEnabled", GL_INT},
        {"linesTopCroppingThreshold", GL_FLOAT},
        {"linesTopCroppingFeather", GL_FLOAT},
        {"linesGradientOffset", GL_FLOAT},
        {"linesGradientScale", GL_FLOAT},
        {"linesGradientScaleBase", GL_FLOAT},
        {"linesGradientLoop", GL_INT},
        {"linesAlpha", GL_FLOAT},
        {"linesAlphaNoiseType", GL_INT},
        {"linesAlphaThreshold", GL_FLOAT},
        {"linesAlphaNoiseOffset", GL_FLOAT_VEC2},
        {"linesAlphaNoiseEvolution", GL_FLOAT},
        {"linesAlphaNoiseLoopEvolution", GL_INT},
        {"linesAlphaNoiseComplexity", GL_INT},
        {"linesAlphaNoiseSpeed", GL_FLOAT},
        {"linesAlphaNoiseScale", GL_FLOAT_VEC2},
        {"linesRandomize", GL_FLOAT},
        {"widthRandomize", GL_FLOAT},
        {"gradientRandomize", GL_FLOAT},
        {"alphaRandomize", GL_FLOAT},
        {"randomSeed", GL_FLOAT},
        {"inputTexture1", GL_SAMPLER_2D},
        {"inputTexture2", GL_SAMPLER_2D},
        {"inputTexture3", GL_SAMPLER_2D},
        {"useLayer1", GL_INT},
        {"useLayer2", GL_INT},
        {"useLayer3", GL_INT},
        {"linesGradientTexture", GL_SAMPLER_2D},
        {"noiseGradientTexture", GL_SAMPLER_2D},
    };
    const GLuint program = runner().program();
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    std::map<std::string, GLenum> active;
    for (GLint i = 0; i < count; ++i) {
        char name[128] = {};
        GLint size = 0;
        GLenum type = GL_NONE;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                           name);
        active[name] = type;
    }
    EXPECT_EQ(active, expected);
}

TEST_F(NoiseImages, NothingVisibleIsTransparentBlack) {
    const auto layer = Constant(HostOrder({0.3f, 0.6f, 0.9f, 1.0f}));
    runner().BindTexture(kTextureUnitLayer1, layer.get());
    runner().BindTexture(kTextureUnitLayer2, layer.get());
    runner().BindTexture(kTextureUnitLayer3, layer.get());
    runner().Set("useLayer1", 1);
    runner().Set("useLayer2", 1);
    runner().Set("useLayer3", 1);
    runner().Set("noiseType", 3);
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 0.0f);
    const FloatImage image = runner().Render(16, 16);
    for (const Rgba& pixel : image.pixels) {
        ASSERT_EQ(pixel, (Rgba{0, 0, 0, 0}));
    }
}

TEST_F(NoiseImages, ReflectionShowsTheSlopeOrReadsTheLayerThere) {
    // On a flat height the slope is zero: without a colour-source layer the colour is
    // (0.5, 0.5, 0); with one, the layer is read at its centre, the mean of a 2 x 2 layer.
    runner().Set("colorizeMode", 3);
    runner().Set("noiseContrast", 0.0f);
    runner().Set("noiseBrightness", 30.0f);
    for (const Rgba& pixel : runner().Render(8, 8).pixels) {
        ASSERT_NEAR(pixel[0], 0.5f, 1e-6);
        ASSERT_NEAR(pixel[1], 0.5f, 1e-6);
        ASSERT_NEAR(pixel[2], 0.0f, 1e-6);
        ASSERT_EQ(pixel[3], 1.0f);
    }

    const FloatTexture layer(2, 2,
                             {HostOrder({1, 0, 0, 1}), HostOrder({0, 1, 0, 1}),
                              HostOrder({0, 0, 1, 1}), HostOrder({1, 1, 1, 0.2f})});
    runner().BindTexture(kTextureUnitLayer3, &layer);
    runner().Set("useLayer3", 1);
    for (const Rgba& pixel : runner().Render(8, 8).pixels) {
        ASSERT_NEAR(pixel[0], 0.5f, 1e-5);
        ASSERT_NEAR(pixel[1], 0.5f, 1e-5);
        ASSERT_NEAR(pixel[2], 0.5f, 1e-5);
        ASSERT_NEAR(pixel[3], 0.8f, 1e-5);
    }
}

TEST_F(NoiseImages, ReflectionColourFollowsTheSlopeAlongEachAxis) {
    // A grey ramp from layer 2 rises by 1/255 per target pixel along x or along y; without a
    // colour-source layer the colour is 0.5 - 0.5 normalize(slope x, slope y, 0.01), the slope
    // times reflectionScale.
    struct Case {
        const char* name;
        bool along_x;
        float reflection_scale;
    };
    const std::vector<Case> cases = {
        {"along x", true, 1.4f}, {"along y", false, 1.4f}, {"along x, weaker", true, 0.5f}};
    std::vector<Rgba> texels(256);
    for (size_t i = 0; i < texels.size(); ++i) {
        const float grey = static_cast<float>(i) / 255.0f;
        texels[i] = HostOrder({grey, grey, grey, 1.0f});
    }
    const FloatTexture ramp_x(256, 1, texels);
    const FloatTexture ramp_y(1, 256, texels);
    runner().Set("colorizeMode", 3);
    runner().Set("noiseContrast", 0.0f);
    runner().Set("useLayer2", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner().Set("reflectionScale", c.reflection_scale);
        runner().BindTexture(kTextureUnitLayer2, c.along_x ? &ramp_x : &ramp_y);
        const FloatImage image = c.along_x ? runner().Render(256, 1) : runner().Render(1, 256);
        const Rgba& pixel = c.along_x ? image.At(100, 0) : image.At(0, 100);
        const double slope = c.reflection_scale / 255.0;
        const double length = std::sqrt(slope * slope + 0.01 * 0.01);
        const double across = 0.5 - 0.5 * slope / length;
        EXPECT_NEAR(pixel[0], c.along_x ? across : 0.5, 1e-4);
        EXPECT_NEAR(pixel[1], c.along_x ? 0.5 : across, 1e-4);
        EXPECT_NEAR(pixel[2], 0.5 - 0.5 * 0.01 / length, 1e-4);
        EXPECT_EQ(pixel[3], 1.0f);
    }
}

TEST_F(NoiseImages, ColourSourceLayerSamplesAreBroughtToOne) {
    // 16-bit host values arrive as value / 65535; multiplier16bit brings the colour-source
    // layer back to 0 to 1 in both modes that read it.
    const float to_texture = 32768.0f / 65535.0f;
    const Rgba colour{0.5f, 0.25f, 0.125f, 0.5f};
    const auto layer = Constant(HostOrder({colour[0] * to_texture, colour[1] * to_texture,
                                           colour[2] * to_texture, colour[3] * to_texture}));
    runner().BindTexture(kTextureUnitLayer3, layer.get());
    runner().Set("useLayer3", 1);
    runner().Set("multiplier16bit", 65535.0f / 32768.0f);
    for (const int mode : {2, 3}) {
        SCOPED_TRACE("colorize mode " + std::to_string(mode));
        runner().Set("colorizeMode", mode);
        const Rgba pixel = runner().Render(4, 4).At(1, 1);
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(pixel[c], colour[c], 1e-6) << "channel " << c;
        }
    }
}

TEST_F(NoiseImages, GradientPositionIsOffsetScaledWrappedAndShifted) {
    // Flat height 0.3, coloured through the identity gradient: the grey is the position.
    struct Case {
        const char* name;
        float offset, scale, base;
        int loop;
        float amplitude, frequency, seed;
        double position;
    };
    // The random shift at frequency 0.25 and seed 2: Perlin noise at (0.3 * 2.5, 7, 0).
    const double shift = reference::Perlin({0.3f * 0.25f * 10.0f, 7.0, 0.0}) * 2.0 * 0.3;
    const std::vector<Case> cases = {
        {"offset and scale about a base", 0.1f, 2.0f, 0.5f, 0, 0, 0, 0, 0.3},
        {"wrapped from above", 1.0f, 1.0f, 0.0f, 1, 0, 0, 0, 0.3},
        {"wrapped from below", -1.0f, 1.0f, 0.0f, 1, 0, 0, 0, 0.3},
        {"unwrapped past the end reads the last texel", 1.0f, 1.0f, 0.0f, 0, 0, 0, 0, 1.0},
        {"no shift at frequency 0", 0.0f, 1.0f, 0.0f, 0, 0.5f, 0.0f, 3.0f, 0.3},
        {"random shift", 0.0f, 1.0f, 0.0f, 0, 0.3f, 0.25f, 2.0f, 0.3 + shift},
    };
    ASSERT_GT(std::abs(shift), 0.01);
    ShowHeightAsGrey();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner().Set("noiseContrast", 0.0f);
        runner().Set("noiseBrightness", 30.0f);
        runner().Set("noiseGradientOffset", c.offset);
        runner().Set("noiseGradientScale", c.scale);
        runner().Set("noiseGradientScaleBase", c.base);
        runner().Set("noiseGradientLoop", c.loop);
        runner().Set("gradientRandomizeAmplitude", c.amplitude);
        runner().Set("gradientRandomizeFrequency", c.frequency);
        runner().Set("randomSeed", c.seed);
        const Rgba pixel = runner().Render(4, 4).At(1, 1);
        EXPECT_NEAR(pixel[0], IdentityValueAt(c.position), 1e-4);
        EXPECT_EQ(pixel[3], 1.0f);
    }

    runner().Set("colorizeMode", 2);
    EXPECT_EQ(runner().Render(4, 4).At(1, 1)[3], 0.0f) << "gradient from an absent layer";
}

TEST_F(NoiseImages, LoopedEvolutionRepeatsEveryTurnWithoutAJump) {
    ShowHeightAsGrey();
    runner().Set("loopEvolution", 1);
    const auto at = [&](float evolution) {
        runner().Set("evolution", evolution);
        return runner().Render(32, 32);
    };
    const FloatImage start = at(0.0f);
    EXPECT_EQ(MaxDifference(start, at(360.0f)), 0.0);
    EXPECT_EQ(MaxDifference(start, at(720.0f)), 0.0);
    EXPECT_LT(MaxDifference(at(100.0f), at(460.0f)), 1e-5);

    // Across the end of a period the image moves as little as within one; evolution itself
    // moves it visibly (so the comparison is not between two unchanging images).
    EXPECT_GT(MaxDifference(start, at(90.0f)), 0.05);
    const double across = MaxDifference(at(359.99f), at(360.01f));
    const double within = MaxDifference(at(179.99f), at(180.01f));
    EXPECT_LT(across, 2e-3);
    EXPECT_LT(across, 3.0 * within + 1e-5);
}

TEST_F(NoiseImages, WorleyKindRepeatsWithPeriodOneInEachCoordinate) {
    // The third coordinate is evolution * speed * 0.1: evolution 10 at speed 1 moves it by 1.
    ShowHeightAsGrey();
    runner().Set("noiseType", 4);
    runner().Set("fluidSpeed", 1.0f);
    for (const int complexity : {1, 3, 5}) {
        SCOPED_TRACE("complexity " + std::to_string(complexity));
        runner().Set("complexity", complexity);
        const auto at = [&](float dx, float dy, float evolution) {
            runner().Set("offsetX", dx);
            runner().Set("offsetY", dy);
            runner().Set("evolution", evolution);
            return runner().Render(24, 24);
        };
        const FloatImage base = at(0.0f, 0.0f, 2.0f);
        EXPECT_LT(MaxDifference(base, at(1.0f, 0.0f, 2.0f)), 1e-4);
        EXPECT_LT(MaxDifference(base, at(0.0f, -1.0f, 2.0f)), 1e-4);
        EXPECT_LT(MaxDifference(base, at(0.0f, 0.0f, 12.0f)), 1e-4);
        EXPECT_GT(MaxDifference(base, at(0.5f, 0.0f, 2.0f)), 0.05);
    }
}

struct LineRun {
    double centre;  // alpha-weighted
    int pixels;
};

// The runs of pixels in row 0 whose alpha is above one half.
std::vector<LineRun> LineRuns(const FloatImage& image) {
    std::vector<LineRun> runs;
    double weight = 0.0;
    double moment = 0.0;
    int pixels = 0;
    for (int x = 0; x <= image.width; ++x) {
        const float alpha = x < image.width ? image.At(x, 0)[3] : 0.0f;
        if (alpha > 0.5f) {
            weight += alpha;
            moment += alpha * x;
            ++pixels;
        } else if (pixels > 0) {
            runs.push_back({moment / weight, pixels});
            weight = 0.0;
            moment = 0.0;
            pixels = 0;
        }
    }
    return runs;
}

TEST_F(NoiseImages, ContourLinesLieAtEvenLevelsAndAreMeasuredInFramePixels) {
    // n lines at k / (n + 1) of a height that is x / 255 at pixel x. A line's alpha is above
    // one half up to 0.5 frame pixel beyond its half width, and the target has two pixels per
    // frame pixel: |x - centre| < 1 + width.
    const float width = 2.2f;
    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesWidth", width);
    for (const int count : {1, 4, 9}) {
        SCOPED_TRACE("count " + std::to_string(count));
        runner().Set("linesCount", count);
        const std::vector<LineRun> runs = LineRuns(runner().Render(256, 1));
        ASSERT_EQ(runs.size(), static_cast<size_t>(count));
        for (int k = 1; k <= count; ++k) {
            const double centre = 255.0 * k / (count + 1);
            int pixels = 0;
            for (int x = 0; x < 256; ++x) {
                pixels += std::abs(x - centre) < 1.0 + width ? 1 : 0;
            }
            const LineRun& run = runs[static_cast<size_t>(k - 1)];
            EXPECT_NEAR(run.centre, centre, 0.5) << "line " << k;
            EXPECT_EQ(run.pixels, pixels) << "line " << k;
        }
    }
}

TEST_F(NoiseImages, LinesShiftAndWidenByTheirOwnRandomNumbers) {
    // Line k moves by (rand(k, seed) - 0.5) * linesRandomize / (n + 1) and widens by
    // rand(k, seed + 2) * widthRandomize * width; its alpha noise must reach the threshold.
    // rand comes from the GPU (the probe), as its sine is not exact.
    const int count = 4;
    const float seed = 3.0f;
    const float width = 2.2f;
    std::vector<ProbeArgs> args;
    for (int k = 1; k <= count; ++k) {
        args.push_back({{static_cast<float>(k), seed, 0, 0}});
        args.push_back({{static_cast<float>(k), seed + 2.0f, 0, 0}});
    }
    NoiseProbe probe;
    const std::vector<Rgba> random = probe.Evaluate(Probe::Rand, args);

    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesCount", count);
    runner().Set("linesWidth", width);
    runner().Set("randomSeed", seed);
    runner().Set("linesRandomize", 0.5f);
    runner().Set("widthRandomize", 1.0f);
    const std::vector<LineRun> runs = LineRuns(runner().Render(256, 1));
    ASSERT_EQ(runs.size(), static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        const double level = (k + (random[2 * i][0] - 0.5) * 0.5) / (count + 1);
        const double line_width = width + random[2 * i + 1][0] * width;
        EXPECT_NEAR(runs[i].centre, 255.0 * level, 0.5) << "line " << k;
        // Half a pixel either way, depending on where the centre falls between pixels.
        EXPECT_NEAR(runs[i].pixels, 2.0 * (1.0 + line_width), 1.0) << "line " << k;
    }

    // An alpha-noise threshold above the Fluid kind's maximum 1 hides every line.
    runner().Set("linesAlphaThreshold", 1.01f);
    EXPECT_TRUE(LineRuns(runner().Render(256, 1)).empty());
}

TEST_F(NoiseImages, LineCutsReadTheHeightNotTheLineHeight) {
    // Line height = height + 0.1, so the four lines (levels 0.2 to 0.8) lie where the height is
    // 0.1, 0.3, 0.5 and 0.7. Hard cuts at 0.55 and 0.65 keep the lines by that height.
    struct Case {
        bool bottom;
        float threshold;
        std::vector<double> levels;
    };
    const std::vector<Case> cases = {{true, 0.55f, {0.8}}, {false, 0.65f, {0.2, 0.4, 0.6}}};
    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesWidth", 2.2f);
    runner().Set("linesOffset", 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom ? "bottom cut" : "top cut");
        runner().Set("linesBottomCroppingEnabled", c.bottom ? 1 : 0);
        runner().Set("linesTopCroppingEnabled", c.bottom ? 0 : 1);
        runner().Set(c.bottom ? "linesBottomCroppingThreshold" : "linesTopCroppingThreshold",
                     c.threshold);
        const std::vector<LineRun> runs = LineRuns(runner().Render(256, 1));
        ASSERT_EQ(runs.size(), c.levels.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_NEAR(runs[i].centre, 255.0 * (c.levels[i] - 0.1), 0.5);
        }
    }
}

TEST_F(NoiseImages, LinesLoopRepeatsTheLinesEveryWholeHeight) {
    // Line height = x / 255 + offset. Without the loop it is clamped to 0 to 1, and a flat line
    // height draws no line; with it each level repeats at every whole-number distance.
    struct Case {
        float offset;
        int loop;
        std::vector<double> line_heights;
    };
    const std::vector<Case> cases = {
        {0.5f, 0, {0.6, 0.8}},
        {0.5f, 1, {0.6, 0.8, 1.2, 1.4}},
        {1.0f, 0, {}},
        {-1.0f, 0, {}},
        {1.0f, 1, {1.2, 1.4, 1.6, 1.8}},
        {-1.0f, 1, {-0.8, -0.6, -0.4, -0.2}},
    };
    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesWidth", 2.2f);
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + ", loop " + std::to_string(c.loop));
        runner().Set("linesOffset", c.offset);
        runner().Set("linesLoop", c.loop);
        const std::vector<LineRun> runs = LineRuns(runner().Render(256, 1));
        ASSERT_EQ(runs.size(), c.line_heights.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_NEAR(runs[i].centre, 255.0 * (c.line_heights[i] - c.offset), 0.5);
        }
    }
}

TEST_F(NoiseImages, LinesTakeTheirColourFromTheirLevelOnTheLinesGradient) {
    // Over transparent black a normal-mode line shows its gradient colour as it is. Through an
    // identity lines gradient the colour is the line's gradient position: its unshifted level
    // offset, scaled about the base, shifted by rand(k, seed + 1), then wrapped.
    const int count = 4;
    const float seed = 3.0f;
    std::vector<ProbeArgs> args;
    for (int k = 1; k <= count; ++k) {
        args.push_back({{static_cast<float>(k), seed + 1.0f, 0, 0}});
    }
    NoiseProbe probe;
    const std::vector<Rgba> random = probe.Evaluate(Probe::Rand, args);

    struct Case {
        const char* name;
        float offset, scale, base;
        int loop;
        float lines_randomize, gradient_randomize;
        std::vector<double> positions;  // empty: the levels shifted by the random numbers
    };
    const std::vector<Case> cases = {
        {"offset and scale about a base", 0.1f, 2.0f, 0.5f, 0, 0, 0, {0.1, 0.5, 0.9, 1.3}},
        {"wrapped from above", 0.5f, 1.0f, 0.0f, 1, 0, 0, {0.7, 0.9, 0.1, 0.3}},
        {"wrapped from below", -1.0f, 1.0f, 0.0f, 1, 0, 0, {0.2, 0.4, 0.6, 0.8}},
        {"shifted, from the level before the line moves", 0, 1.0f, 0, 0, 0.5f, 0.5f, {}},
    };
    const auto lines_gradient = IdentityGradient();
    runner().BindTexture(kTextureUnitLinesGradient, lines_gradient.get());
    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesWidth", 2.2f);
    runner().Set("linesCount", count);
    runner().Set("randomSeed", seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner().Set("linesGradientOffset", c.offset);
        runner().Set("linesGradientScale", c.scale);
        runner().Set("linesGradientScaleBase", c.base);
        runner().Set("linesGradientLoop", c.loop);
        runner().Set("linesRandomize", c.lines_randomize);
        runner().Set("gradientRandomize", c.gradient_randomize);
        const FloatImage image = runner().Render(256, 1);
        const std::vector<LineRun> runs = LineRuns(image);
        ASSERT_EQ(runs.size(), static_cast<size_t>(count));
        for (int k = 1; k <= count; ++k) {
            const size_t i = static_cast<size_t>(k - 1);
            const double position =
                c.positions.empty()
                    ? (k + (random[i][0] - 0.5) * c.gradient_randomize) / (count + 1)
                    : c.positions[i];
            const Rgba& pixel = image.At(static_cast<int>(std::lround(runs[i].centre)), 0);
            EXPECT_NEAR(pixel[0], IdentityValueAt(position), 1e-4) << "line " << k;
        }
    }
}

TEST_F(NoiseImages, EachLineReadsTheAlphaNoiseAtItsOwnShift) {
    // Line k reads the alpha noise at evolution + r and offset + (sx r, sy r), with
    // r = 360 (rand(k, 3 seed) - 0.5) alphaRandomize / (n + 1) and the signs turning every
    // four lines. The Fluid kind at scale 0 is one value per line, computed here through the
    // probe; a threshold between two of them must keep exactly the lines at or above it.
    const int count = 8;
    const float seed = 3.0f;
    const float alpha_randomize = 1.0f;
    const float evolution = 40.0f;
    const float speed = 0.01f;
    const int complexity = 2;  // the lines' own, not the main noise's 4
    const float offset_x = 0.3f;
    const float offset_y = 0.7f;
    const int signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};  // by k modulo 4

    NoiseProbe probe;
    std::vector<ProbeArgs> rand_args;
    for (int k = 1; k <= count; ++k) {
        rand_args.push_back({{static_cast<float>(k), seed * 3.0f, 0, 0}});
    }
    const std::vector<Rgba> random = probe.Evaluate(Probe::Rand, rand_args);
    std::vector<ProbeArgs> noise_args;
    for (int k = 1; k <= count; ++k) {
        const double r =
            360.0 * (random[static_cast<size_t>(k - 1)][0] - 0.5) * alpha_randomize / (count + 1);
        const int* sign = signs[k % 4];
        noise_args.push_back({{0.5f, 0.5f, 1.0f, static_cast<float>(evolution + r)},
                              {0.0f, 0.0f, static_cast<float>(offset_x + sign[0] * r),
                               static_cast<float>(offset_y + sign[1] * r)},
                              {speed, static_cast<float>(complexity), 0.0f, 0.0f}});
    }
    const std::vector<Rgba> noise = probe.Evaluate(Probe::NoiseWithLoop, noise_args);

    // The threshold in the middle of the widest gap between two of the values.
    std::vector<float> sorted;
    for (const Rgba& value : noise) {
        sorted.push_back(value[0]);
    }
    std::sort(sorted.begin(), sorted.end());
    size_t widest = 0;
    for (size_t i = 1; i + 1 < sorted.size(); ++i) {
        if (sorted[i + 1] - sorted[i] > sorted[widest + 1] - sorted[widest]) {
            widest = i;
        }
    }
    ASSERT_GT(sorted[widest + 1] - sorted[widest], 1e-3);
    const float threshold = 0.5f * (sorted[widest] + sorted[widest + 1]);

    UseRampHeight();
    runner().Set("noiseVisible", 0);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesWidth", 2.2f);
    runner().Set("linesCount", count);
    runner().Set("randomSeed", seed);
    runner().Set("alphaRandomize", alpha_randomize);
    runner().Set("linesAlphaNoiseType", 1);
    runner().Set("linesAlphaNoiseEvolution", evolution);
    runner().Set("linesAlphaNoiseSpeed", speed);
    runner().Set("linesAlphaNoiseComplexity", complexity);
    runner().Set("linesAlphaNoiseScale", 0.0f, 0.0f);
    runner().Set("linesAlphaNoiseOffset", offset_x, offset_y);
    runner().Set("linesAlphaThreshold", threshold);
    std::vector<int> expected;
    for (int k = 1; k <= count; ++k) {
        if (noise[static_cast<size_t>(k - 1)][0] >= threshold) {
            expected.push_back(k);
        }
    }
    std::vector<int> shown;
    for (const LineRun& run : LineRuns(runner().Render(256, 1))) {
        shown.push_back(static_cast<int>(std::lround(run.centre * (count + 1) / 255.0)));
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(NoiseImages, CutsChangeOnlyTheAlpha) {
    ShowHeightAsGrey();
    const FloatImage uncut = runner().Render(32, 32);
    runner().Set("noiseBottomCroppingEnabled", 1);
    runner().Set("noiseBottomCroppingThreshold", 0.4f);
    runner().Set("noiseBottomCroppingFeather", 0.2f);
    runner().Set("noiseTopCroppingEnabled", 1);
    runner().Set("noiseTopCroppingThreshold", 0.8f);
    runner().Set("noiseTopCroppingFeather", 0.1f);
    const FloatImage cut = runner().Render(32, 32);

    int dropped = 0;
    int kept = 0;
    for (size_t i = 0; i < cut.pixels.size(); ++i) {
        const Rgba& before = uncut.pixels[i];
        const Rgba& after = cut.pixels[i];
        ASSERT_EQ(before[3], 1.0f);
        for (size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(after[c], before[c]) << "pixel " << i;
        }
        const double height = PositionOfIdentityValue(before[0]);
        const double alpha = reference::Smoothstep(0.4, 0.6, height) *
                             (1.0 - reference::Smoothstep(0.7, 0.8, height));
        EXPECT_NEAR(after[3], alpha, 1e-3) << "pixel " << i << " height " << height;
        dropped += after[3] == 0.0f ? 1 : 0;
        kept += after[3] == 1.0f ? 1 : 0;
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(kept, 0);
}

TEST_F(NoiseImages, LinesBlendByMode) {
    // A line of alpha 0.6 at pixel 51 (the level 0.2 of 4 lines on the ramp height), none at
    // pixel 80. Under it the noise is the colour-source layer's colour with alpha 0.5, or
    // nothing.
    const Rgba noise{0.2f, 0.4f, 0.8f, 0.5f};
    const Rgba line{1.0f, 0.5f, 0.25f, 0.3f};  // the gradient's own alpha plays no part
    const float line_alpha = 0.6f;
    UseRampHeight();
    const auto layer = Constant(HostOrder(noise));
    const auto lines_gradient = Constant(line);
    runner().BindTexture(kTextureUnitLayer3, layer.get());
    runner().BindTexture(kTextureUnitLinesGradient, lines_gradient.get());
    runner().Set("useLayer3", 1);
    runner().Set("colorizeMode", 2);
    runner().Set("linesVisible", 1.0f);
    runner().Set("linesAlpha", line_alpha);
    runner().Set("linesWidth", 2.2f);

    struct Case {
        int mode;
        int noise_visible;
        Rgba on_line;
        Rgba off_line;
    };
    const float a = noise[3];
    const float l = line_alpha;
    const float ra = l + a * (1 - l);
    const auto mixed = [&](size_t c) { return (line[c] * l + noise[c] * a * (1 - l)) / ra; };
    const auto added = [&](size_t c) { return std::min(noise[c] + l * line[c], 1.0f); };
    const auto multiplied = [&](size_t c) { return (1 - l) * noise[c] + l * noise[c] * line[c]; };
    const std::vector<Case> cases = {
        {1, 1, {mixed(0), mixed(1), mixed(2), ra}, noise},
        {2, 1, {added(0), added(1), added(2), std::min(a + l, 1.0f)}, noise},
        {3, 1, {multiplied(0), multiplied(1), multiplied(2), (1 - l) * a + l}, noise},
        {1, 0, {line[0], line[1], line[2], l}, {0, 0, 0, 0}},
        {2, 0, {l * line[0], l * line[1], l * line[2], l}, {0, 0, 0, 0}},
        {3, 0, {0, 0, 0, l}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", noise visible " +
                     std::to_string(c.noise_visible));
        runner().Set("linesBlendMode", c.mode);
        runner().Set("noiseVisible", c.noise_visible);
        const FloatImage image = runner().Render(256, 1);
        for (size_t ch = 0; ch < 4; ++ch) {
            EXPECT_NEAR(image.At(51, 0)[ch], c.on_line[ch], 1e-5) << "channel " << ch;
            EXPECT_NEAR(image.At(80, 0)[ch], c.off_line[ch], 1e-5) << "channel " << ch;
        }
    }
}

}  // namespace
}  // namespace kavel_test
