// Which noise program a frame's parameters ask for, and the source it is built from.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effect/render_params.h"
#include "render/noise_variant.h"
#include "shaders/shader_sources.h"
#include "tests/render/default_render_params.h"

using AESDK_OpenGL::NoiseVariant;
using AESDK_OpenGL::NoiseVariantDefines;
using AESDK_OpenGL::NoiseVariantFor;
using AESDK_OpenGL::NoiseVariantSource;

namespace {

// The switches at the effect's defaults: Fluid, loops off, no layers, the bottom cuts on and the
// top cuts off, noise coloured by its gradient, no lines; lines blend normally, their alpha
// noise Fluid.
void SetDefaults(RenderParams& p) {
    // With every layer at -1, no layer is chosen, which the expected strings show as USE_LAYER1 to
    // USE_LAYER3 set to 0.
    p.Layer1 = p.Layer2 = p.Layer3 = -1;
    render_test::SetDefaults(p);
}

// EXPECT_EQ compares whole strings, so both the set of defines and their order must match what
// NoiseVariantDefines emits.
constexpr const char* DefaultsWithoutLines =
    "#define NOISE_TYPE 1\n#define LOOP_EVOLUTION 0\n#define USE_LAYER1 0\n#define USE_LAYER2 0\n"
    "#define USE_LAYER3 0\n#define NOISE_TOP_CROPPING 0\n#define COLORIZE_MODE 1\n";

// Every case starts from the defaults, applies its setter, and must produce exactly the expected
// defines. A switch missing from the expected string is one the program does not fix, for the
// reasons the case comments give.
TEST(NoiseVariantChoice, FixesWhatTheFrameNeedsAndNothingThatCouldChangeItsPixels) {
    const std::string defaults = DefaultsWithoutLines;
    const std::string linesAtDefaults =
        "#define LINES_VISIBLE 1\n#define LINES_ALPHA_NOISE_TYPE 1\n"
        "#define LINES_ALPHA_NOISE_LOOP_EVOLUTION 0\n#define ONE_ALPHA_NOISE 1\n"
        "#define LINES_BLEND_MODE 1\n#define LINES_BOTTOM_CROPPING 0\n"
        "#define LINES_TOP_CROPPING 0\n";
    PF_Pixel pixel{};
    // The one zeroed pixel gives the record a non-null data pointer, which is all the choice looks
    // at.
    PF_LayerDef layerRecord{};  // a layer is set where its record has pixels
    layerRecord.data = &pixel;
    struct Case {
        const char* what;
        std::function<void(RenderParams&)> set;
        std::string expected;
    };
    const Case cases[] = {
        {"defaults", [](RenderParams&) {}, defaults + "#define LINES_VISIBLE 0\n"},
        // Without lines their switches do not matter: such frames share one program.
        {"lines off, other line switches",
         [](RenderParams& p) {
             p.LinesAlphaNoiseType = 3;
             p.LinesAlphaNoiseLoopEvolution = true;
             p.AlphaRandomize = 20;
             p.LinesBlendMode = 2;
             p.LinesTopCroppingEnabled = true;
         },
         defaults + "#define LINES_VISIBLE 0\n"},
        {"Worley, loop on, both noise cuts on",
         [](RenderParams& p) {
             // Turning the loop and the top cut on drops LOOP_EVOLUTION and NOISE_TOP_CROPPING
             // from the expected string, so neither switch is fixed in this program.
             p.NoiseType = 4;
             p.LoopEvolution = true;
             p.NoiseTopCroppingEnabled = true;
         },
         "#define NOISE_TYPE 4\n#define USE_LAYER1 0\n#define USE_LAYER2 0\n"
         "#define USE_LAYER3 0\n#define COLORIZE_MODE 1\n#define LINES_VISIBLE 0\n"},
        {"layers 1 and 3 set, noise hidden",
         [&layerRecord](RenderParams& p) {
             // Two copies of the populated record make indices 0 and 1 valid for Layer1 and
             // Layer3. Layer2 stays -1 and keeps USE_LAYER2 0, and with noise hidden COLORIZE_MODE
             // is left out.
             PF_ParamDef def{};
             def.u.ld = layerRecord;
             p.paramDefs.push_back(def);
             p.paramDefs.push_back(def);
             p.Layer1 = 0;
             p.Layer3 = 1;
             p.NoiseVisible = 0.0;
             p.ColorizeMode = 3;
         },
         "#define NOISE_TYPE 1\n#define LOOP_EVOLUTION 0\n#define USE_LAYER2 0\n"
         "#define NOISE_TOP_CROPPING 0\n#define NOISE_VISIBLE 0\n#define LINES_VISIBLE 0\n"},
        {"lines", [](RenderParams& p) { p.LinesVisible = 1.0; }, defaults + linesAtDefaults},
        {"lines, Smoke alpha noise looping, randomized, added, cut",
         [](RenderParams& p) {
             // Only the visibility, alpha noise type and blend mode stay fixed here; the loop, a
             // nonzero randomize and the cuts each remove their own define.
             p.LinesVisible = 1.0;
             p.LinesAlphaNoiseType = 3;
             p.LinesAlphaNoiseLoopEvolution = true;
             p.AlphaRandomize = -5;
             p.LinesBlendMode = 2;
             p.LinesBottomCroppingEnabled = true;
             p.LinesTopCroppingEnabled = true;
         },
         defaults + "#define LINES_VISIBLE 1\n#define LINES_ALPHA_NOISE_TYPE 3\n"
                    "#define LINES_BLEND_MODE 2\n"},
        // The shader receives alphaRandomize as a float: 1e-60 % arrives as 0.
        {"alpha randomize below the float range",
         [](RenderParams& p) {
             p.LinesVisible = 1.0;
             // Cast to float, 1e-60 underflows to 0, so ONE_ALPHA_NOISE 1 stays exactly as it is
             // at the defaults.
             p.AlphaRandomize = 1e-60;
         },
         defaults + linesAtDefaults},
        {"alpha randomize just above it",
         [](RenderParams& p) {
             p.LinesVisible = 1.0;
             // 1e-40 is still a nonzero float, although subnormal, so ONE_ALPHA_NOISE is dropped
             // while the other line defines remain.
             p.AlphaRandomize = 1e-40;
         },
         defaults + "#define LINES_VISIBLE 1\n#define LINES_ALPHA_NOISE_TYPE 1\n"
                    "#define LINES_ALPHA_NOISE_LOOP_EVOLUTION 0\n#define LINES_BLEND_MODE 1\n"
                    "#define LINES_BOTTOM_CROPPING 0\n#define LINES_TOP_CROPPING 0\n"},
        // The shader draws the lines only where linesVisible is exactly 1, and colours the
        // noise only where the truncated noiseVisible is 1.
        {"switches neither 0 nor 1",
         [](RenderParams& p) {
             p.LinesVisible = 0.5;
             // 1.5 truncates to 1, so the noise counts as visible and no NOISE_VISIBLE define
             // appears.
             p.NoiseVisible = 1.5;
         },
         defaults + "#define LINES_VISIBLE 0\n"},
        // No popup offers other values: they stay uniforms rather than add programs.
        {"kinds and modes out of range",
         [](RenderParams& p) {
             // Each out-of-range kind or mode (NOISE_TYPE, COLORIZE_MODE, LINES_ALPHA_NOISE_TYPE,
             // LINES_BLEND_MODE) is left out of the expected string instead of being fixed.
             p.NoiseType = 5;
             p.ColorizeMode = 0;
             p.LinesVisible = 1.0;
             p.LinesAlphaNoiseType = 0;
             p.LinesBlendMode = 4;
         },
         "#define LOOP_EVOLUTION 0\n#define USE_LAYER1 0\n#define USE_LAYER2 0\n"
         "#define USE_LAYER3 0\n#define NOISE_TOP_CROPPING 0\n#define LINES_VISIBLE 1\n"
         "#define LINES_ALPHA_NOISE_LOOP_EVOLUTION 0\n#define ONE_ALPHA_NOISE 1\n"
         "#define LINES_BOTTOM_CROPPING 0\n#define LINES_TOP_CROPPING 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh RenderParams for every case keeps one case's settings out of the next.
        RenderParams params(nullptr);
        SetDefaults(params);
        c.set(params);
        EXPECT_EQ(NoiseVariantDefines(NoiseVariantFor(params)), c.expected);
    }
}

TEST(NoiseVariantChoice, DefinesFollowTheVersionLineOfTheOneSource) {
    const std::string source = noiseFragmentShader;
    // An empty variant adds no defines and leaves the source byte for byte as it was.
    EXPECT_EQ(NoiseVariantDefines({}), "");
    EXPECT_EQ(NoiseVariantSource({}), source);

    const NoiseVariant variant{{{"NOISE_TYPE", 2}, {"LINES_VISIBLE", 0}}};
    const std::string defines = "#define NOISE_TYPE 2\n#define LINES_VISIBLE 0\n";
    EXPECT_EQ(NoiseVariantDefines(variant), defines);
    // Index just past the first line; the defines go there because GLSL requires #version to come
    // before any other directive.
    const size_t afterVersion = source.find('\n') + 1;
    EXPECT_EQ(NoiseVariantSource(variant),
              source.substr(0, afterVersion) + defines + source.substr(afterVersion));
    // rfind with position 0 acts as a starts-with check on the version line.
    EXPECT_EQ(source.rfind("#version 330\n", 0), 0u);
}

}  // namespace
