// Which noise program a frame's parameters ask for, and the source it is built from.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effect/render_params.h"
#include "render/noise_variant.h"
#include "shaders/shader_sources.h"

using AESDK_OpenGL::NoiseVariant;
using AESDK_OpenGL::NoiseVariantDefines;
using AESDK_OpenGL::NoiseVariantFor;
using AESDK_OpenGL::NoiseVariantSource;

namespace {

// The switches at the effect's defaults: Fluid, loops off, no lines, alpha noise Fluid.
void SetDefaults(RenderParams& p) {
    p.NoiseType = 1;
    p.LoopEvolution = false;
    p.LinesVisible = 0.0;
    p.LinesAlphaNoiseType = 1;
    p.LinesAlphaNoiseLoopEvolution = false;
    p.AlphaRandomize = 0.0;
}

TEST(NoiseVariantChoice, FixesWhatTheFrameNeedsAndNothingThatCouldChangeItsPixels) {
    struct Case {
        const char* what;
        std::function<void(RenderParams&)> set;
        NoiseVariant expected;
    };
    const Case cases[] = {
        {"defaults", [](RenderParams&) {}, {1, 0, 0, true, false, false}},
        // Without lines their switches do not matter: such frames share one program.
        {"lines off, other alpha noise",
         [](RenderParams& p) {
             p.LinesAlphaNoiseType = 3;
             p.LinesAlphaNoiseLoopEvolution = true;
             p.AlphaRandomize = 20;
         },
         {1, 0, 0, true, false, false}},
        {"Worley, loop on",
         [](RenderParams& p) { p.NoiseType = 4, p.LoopEvolution = true; },
         {4, 0, 0, false, false, false}},
        {"lines", [](RenderParams& p) { p.LinesVisible = 1.0; }, {1, 1, 1, true, true, true}},
        {"lines, Smoke alpha noise looping, randomized",
         [](RenderParams& p) {
             p.LinesVisible = 1.0;
             p.LinesAlphaNoiseType = 3;
             p.LinesAlphaNoiseLoopEvolution = true;
             p.AlphaRandomize = -5;
         },
         {1, 1, 3, true, false, false}},
        // The shader receives alphaRandomize as a float: 1e-60 % arrives as 0.
        {"alpha randomize below the float range",
         [](RenderParams& p) {
             p.LinesVisible = 1.0;
             p.AlphaRandomize = 1e-60;
         },
         {1, 1, 1, true, true, true}},
        {"alpha randomize just above it",
         [](RenderParams& p) {
             p.LinesVisible = 1.0;
             p.AlphaRandomize = 1e-40;
         },
         {1, 1, 1, true, true, false}},
        // The shader draws the lines only where linesVisible is exactly 1.
        {"lines switch neither 0 nor 1",
         [](RenderParams& p) { p.LinesVisible = 0.5; },
         {1, 0, 0, true, false, false}},
        // No popup offers other kinds: they stay uniforms rather than add programs.
        {"kinds out of range",
         [](RenderParams& p) {
             p.NoiseType = 5;
             p.LinesVisible = 1.0;
             p.LinesAlphaNoiseType = 0;
         },
         {0, 1, 0, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderParams params(nullptr);
        SetDefaults(params);
        c.set(params);
        const NoiseVariant v = NoiseVariantFor(params);
        EXPECT_EQ(v.noiseType, c.expected.noiseType);
        EXPECT_EQ(v.linesVisible, c.expected.linesVisible);
        EXPECT_EQ(v.linesAlphaNoiseType, c.expected.linesAlphaNoiseType);
        EXPECT_EQ(v.loopEvolutionOff, c.expected.loopEvolutionOff);
        EXPECT_EQ(v.linesAlphaNoiseLoopOff, c.expected.linesAlphaNoiseLoopOff);
        EXPECT_EQ(v.oneAlphaNoise, c.expected.oneAlphaNoise);
    }
}

TEST(NoiseVariantChoice, DefinesFollowTheVersionLineOfTheOneSource) {
    const std::string source = noiseFragmentShader;
    EXPECT_EQ(NoiseVariantDefines({}), "");
    EXPECT_EQ(NoiseVariantSource({}), source);

    const NoiseVariant every{2, 1, 4, true, true, true};
    const std::string defines =
        "#define NOISE_TYPE 2\n#define LOOP_EVOLUTION 0\n#define LINES_VISIBLE 1\n"
        "#define LINES_ALPHA_NOISE_TYPE 4\n#define LINES_ALPHA_NOISE_LOOP_EVOLUTION 0\n"
        "#define ONE_ALPHA_NOISE 1\n";
    EXPECT_EQ(NoiseVariantDefines(every), defines);
    const size_t afterVersion = source.find('\n') + 1;
    EXPECT_EQ(NoiseVariantSource(every),
              source.substr(0, afterVersion) + defines + source.substr(afterVersion));
    EXPECT_EQ(source.rfind("#version 330\n", 0), 0u);
    // Lines off is a switch of its own, not the general program.
    EXPECT_EQ(NoiseVariantDefines({0, 0, 0, false, false, false}), "#define LINES_VISIBLE 0\n");
}

}  // namespace
