// The noise pass at GL level: the value of every uniform, the layer quad's coordinates, the
// per-pass textures, and the state it leaves also when it fails.
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <variant>

#include "effect/render_params.h"
#include "host/base_suites.h"
#include "host/handle_ledger.h"
#include "host/render_world.h"
#include "host/suite_registry.h"
#include "host/world_suites.h"
#include "render/noise_pass.h"
#include "render/noise_variant.h"
#include "render/pass_textures.h"
#include "render/passes.h"
#include "render/quad.h"
#include "render/render_targets.h"
#include "tests/render/default_render_params.h"
#include "tests/render/gl_fixture.h"

using namespace gl33core;
using render_test::ReadFloatTexture;
using render_test::Texel;

namespace {

// Check-in callback that accepts any parameter and does nothing, so the pass can check in the
// layers it read without a real host.
PF_Err CheckinNothing(PF_ProgPtr, PF_ParamDef*) {
    return PF_Err_NONE;
}

// A gradient value in a host handle, as the host holds a parameter's value.
class GradientValue {
  public:
    // Puts the address of its own gradient_ into a new pointer-sized ledger handle, so the locked
    // handle's bytes point at gradient_. Because the handle holds this object's address, copying
    // is deleted, since a copy would point at the original's member.
    explicit GradientValue(Gradient gradient) : gradient_(std::move(gradient)) {
        host::HandleLedger& ledger = host::HandleLedger::Instance();
        handle_ = ledger.New(sizeof(Gradient*));
        Gradient* pointer = &gradient_;
        std::memcpy(ledger.Lock(handle_), &pointer, sizeof pointer);
        ledger.Unlock(handle_);
    }
    // Disposes the handle, so a handle taken from Handle() must not be used after this object is
    // gone.
    ~GradientValue() { host::HandleLedger::Instance().Dispose(handle_); }
    GradientValue(const GradientValue&) = delete;
    GradientValue& operator=(const GradientValue&) = delete;
    PF_Handle Handle() const { return handle_; }

  private:
    Gradient gradient_;
    PF_Handle handle_ = nullptr;
};

// Two stops: black at 0 and white at 1. It is used for both the noise and the lines gradients, and
// to check the gradient table.
const Gradient BlackToWhite{{0.0f, GradientStop{GradientMode::sin, 0, 0, 0, 1}},
                            {1.0f, GradientStop{GradientMode::linear, 1, 1, 1, 1}}};

class NoisePassTest : public render_test::GlFixture {
  protected:
    // Sets up a 20 x 10 layer at half resolution (downsample 1/2 both ways), points both gradient
    // parameters at live handles and marks all three layer slots unset with -1.
    void SetUp() override {
        host::InstallWorldSuites();
        in_.utils = host::UtilCallbacks();
        in_.pica_basicP = host::SuiteRegistry::Instance().BasicSuite();
        in_.inter.checkin_param = CheckinNothing;
        in_.width = 20;
        in_.height = 10;
        in_.downsample_x = in_.downsample_y = PF_RationalScale{1, 2};
        params_.Gradient = noise_.Handle();
        params_.LinesGradient = lines_.Handle();
        params_.Layer1 = params_.Layer2 = params_.Layer3 = -1;
    }
    // The fault switches and suite controls are reset before the GL objects are deleted, so a
    // fault one test armed does not reach the next test.
    void TearDown() override {
        host::ResetWorldSuiteFaults();
        host::SuiteRegistry::Instance().ResetControls();
        GlFixture::TearDown();
    }
    // Adds a layer's checked-out record to the parameter record, as a read would.
    void SetLayer(A_long RenderParams::*position, host::RenderWorld& world) {
        PF_ParamDef def{};
        def.param_type = PF_Param_LAYER;
        def.u.ld = *world.World();
        params_.paramDefs.push_back(def);
        // The layer slot stores the index of its def in paramDefs, so the first layer added gets
        // 0.
        params_.*position = static_cast<A_long>(params_.paramDefs.size()) - 1;
    }
    // Runs one noise pass on a width x height buffer that lies at (originX, originY) on the
    // half-resolution layer. Any error the pass throws reaches the caller.
    void RunPass(std::int32_t width, std::int32_t height, std::int32_t originX,
                 std::int32_t originY, float multiplier,
                 const AESDK_OpenGL::NoiseVariant& variant = {}) {
        // The targets are fitted to this size and variant before drawing, and the clear colour is
        // zero, so texels the pass does not touch read as 0.
        AESDK_OpenGL::PrepareRenderTargets(data_, width, height, variant);
        glClearColor(0, 0, 0, 0);
        const AEGP_SuiteHandler suites(in_.pica_basicP);
        AESDK_OpenGL::RenderNoisePass(&in_, suites, data_, params_, width, height, originX, originY,
                                      multiplier);
    }
    // Checks the state the pass must restore whether it returned or threw: no program in use, the
    // default unpack row length, blending off and no ledger handle locked.
    void ExpectCleanState() {
        GLint program = -1;
        GLint rowLength = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        EXPECT_EQ(program, 0);
        EXPECT_EQ(rowLength, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // locked_now counts handles that are locked and not yet unlocked, so a gradient left
        // locked after a throw shows as 1 or more.
        EXPECT_EQ(host::HandleLedger::Instance().Counts().locked_now, 0u) << "gradient locked";
    }

    PF_InData in_{};
    // Separate handles for the noise and lines gradients, both black to white.
    GradientValue noise_{BlackToWhite};
    GradientValue lines_{BlackToWhite};
    // Built last, from in_'s address; in_ is declared first, so it exists by then.
    RenderParams params_{&in_};
};

using Expected = std::variant<int, float, std::array<float, 2>>;
// One expected uniform. The variant's alternative chooses the read: glGetUniformiv for int,
// glGetUniformfv for float, and a two-float read for a pair.
struct UniformCase {
    const char* name;
    Expected value;
};

TEST_F(NoisePassTest, EveryUniformGetsItsScaledValue) {
    // Each parameter gets a value that is easy to tell apart after scaling, with negative values
    // and disabled switches mixed in.
    RenderParams& p = params_;
    p.NoiseGradientOffset = 12.5;
    p.NoiseGradientScale = 150;
    p.NoiseGradientScaleBase = -20;
    p.NoiseBottomCroppingEnabled = true;
    p.NoiseBottomCroppingThreshold = 7;
    p.NoiseBottomCroppingFeather = 3;
    p.NoiseTopCroppingEnabled = false;
    p.NoiseTopCroppingThreshold = 99;
    p.NoiseTopCroppingFeather = 4;
    p.AlphaTreshold = 5;
    p.Layer1Mult = 0.75;
    p.Layer2Mult = -2;
    p.Layer1LightnessInvert = 1.0;
    p.Layer2LightnessInvert = 0.0;
    p.Layer1AlphaInvert = 0.0;
    p.Layer2AlphaInvert = 1.0;
    p.OffsetX = 250;
    p.OffsetY = -40;
    p.NoiseType = 3;
    p.NoiseContrast = 80;
    p.NoiseBrightness = -10;
    p.Evolution = 720.5;
    p.LoopEvolution = true;
    p.Complexity = 6;
    p.Speed = 10;
    p.Scale = 200;
    p.ScaleX = 50;
    p.ScaleY = 100;
    p.NoiseVisible = 1.0;
    p.ColorizeMode = 2;
    p.LinesBlendMode = 3;
    p.LinesCount = 9;
    p.LineWidth = 5;
    p.LinesVisible = 1.0;
    p.NoiseGradientLoop = 1;
    p.GradientRandomizeAmplitude = 30;
    p.GradientRandomizeFrequency = 100;
    p.ReflectionScale = 1.4;
    p.LinesOffset = -25;
    p.LinesLoop = 1;
    p.LinesBottomCroppingEnabled = false;
    p.LinesBottomCroppingThreshold = -1;
    p.LinesBottomCroppingFeather = 2;
    p.LinesTopCroppingEnabled = true;
    p.LinesTopCroppingThreshold = 90;
    p.LinesTopCroppingFeather = 6;
    p.LinesGradientOffset = 10;
    p.LinesGradientScale = 100;
    p.LinesGradientScaleBase = 50;
    p.LinesGradientLoop = 0;
    p.LinesAlpha = 60;
    p.LinesAlphaNoiseType = 4;
    p.LinesAlphaThreshold = 20;
    p.LinesAlphaNoiseOffsetX = 300;
    p.LinesAlphaNoiseOffsetY = -500;
    p.LinesAlphaNoiseEvolution = -90;
    p.LinesAlphaNoiseLoopEvolution = false;
    p.LinesAlphaNoiseComplexity = 2;
    p.LinesAlphaNoiseSpeed = 40;
    p.LinesAlphaNoiseScale = 200;
    p.LinesAlphaNoiseScaleX = 100;
    p.LinesAlphaNoiseScaleY = 50;
    p.LinesRandomize = 10;
    p.WidthRandomize = 20;
    p.GradientRandomize = 30;
    p.AlphaRandomize = 40;
    p.Seed = 17;

    // 65535 / 32768 = 1.999969482421875, which must reach multiplier16bit unchanged.
    const float m16 = 65535.0f / 32768.0f;
    RunPass(6, 4, 0, 0, m16);
    // Percentages are divided by 100 (12.5 gives 0.125). Offsets and speeds are divided by 1000
    // (OffsetX 250 gives 0.25, Speed 10 gives 0.01). GradientRandomize is divided by 10 (30 gives
    // 3.0). The line width follows the half-resolution downsample (5 gives 2.5). Type, contrast,
    // brightness and evolution pass unchanged, and the five samplers take units 0 to 4.
    const UniformCase cases[] = {
        {"multiplier16bit", 1.999969482421875f},
        {"noiseGradientOffset", 0.125f},
        {"noiseGradientScale", 1.5f},
        {"noiseGradientScaleBase", -0.2f},
        {"noiseBottomCroppingEnabled", 1},
        {"noiseBottomCroppingThreshold", 0.07f},
        {"noiseBottomCroppingFeather", 0.03f},
        {"noiseTopCroppingEnabled", 0},
        {"noiseTopCroppingThreshold", 0.99f},
        {"noiseTopCroppingFeather", 0.04f},
        {"alphaThreshold", 0.05f},
        {"layer1Mult", 0.75f},
        {"layer2Mult", -2.0f},
        {"layer1LightnessInvert", 1},
        {"layer2LightnessInvert", 0},
        {"layer1AlphaInvert", 0},
        {"layer2AlphaInvert", 1},
        {"offsetX", 0.25f},
        {"offsetY", -0.04f},
        {"noiseType", 3},
        {"noiseContrast", 80.0f},
        {"noiseBrightness", -10.0f},
        {"evolution", 720.5f},
        {"loopEvolution", 1},
        {"complexity", 6},
        {"fluidSpeed", 0.01f},
        {"scale", std::array<float, 2>{1.0f, 0.5f}},
        {"noiseVisible", 1},
        {"colorizeMode", 2},
        {"linesBlendMode", 3},
        {"linesCount", 9},
        {"linesWidth", 2.5f},  // half the width at half resolution
        {"linesVisible", 1.0f},
        {"noiseGradientLoop", 1},
        {"gradientRandomizeAmplitude", 0.3f},
        {"gradientRandomizeFrequency", 1.0f},
        {"reflectionScale", 1.4f},
        {"linesOffset", -0.25f},
        {"linesLoop", 1},
        {"linesBottomCroppingEnabled", 0},
        {"linesBottomCroppingThreshold", -0.01f},
        {"linesBottomCroppingFeather", 0.02f},
        {"linesTopCroppingEnabled", 1},
        {"linesTopCroppingThreshold", 0.9f},
        {"linesTopCroppingFeather", 0.06f},
        {"linesGradientOffset", 0.1f},
        {"linesGradientScale", 1.0f},
        {"linesGradientScaleBase", 0.5f},
        {"linesGradientLoop", 0},
        {"linesAlpha", 0.6f},
        {"linesAlphaNoiseType", 4},
        {"linesAlphaThreshold", 0.2f},
        {"linesAlphaNoiseOffset", std::array<float, 2>{0.3f, -0.5f}},
        {"linesAlphaNoiseEvolution", -90.0f},
        {"linesAlphaNoiseLoopEvolution", 0},
        {"linesAlphaNoiseComplexity", 2},
        {"linesAlphaNoiseSpeed", 0.04f},
        {"linesAlphaNoiseScale", std::array<float, 2>{2.0f, 1.0f}},
        {"linesRandomize", 0.1f},
        {"widthRandomize", 0.2f},
        {"gradientRandomize", 3.0f},  // ten times the scale of its neighbours
        {"alphaRandomize", 0.4f},
        {"randomSeed", 17.0f},
        {"useLayer1", 0},
        {"useLayer2", 0},
        {"useLayer3", 0},
        {"inputTexture1", 0},
        {"inputTexture2", 1},
        {"inputTexture3", 2},
        {"linesGradientTexture", 3},
        {"noiseGradientTexture", 4},
    };
    const GLuint program = data_.noiseProgram;
    for (const UniformCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A uniform that the linker dropped or that is misspelled has location -1, and ASSERT
        // stops the test there instead of reading from it.
        const GLint location = glGetUniformLocation(program, c.name);
        ASSERT_NE(location, -1);
        if (const int* i = std::get_if<int>(&c.value)) {
            // The seed -7 shows up when a read leaves the value unwritten.
            GLint value = -7;
            glGetUniformiv(program, location, &value);
            EXPECT_EQ(value, *i);
        } else if (const float* f = std::get_if<float>(&c.value)) {
            GLfloat value = -7;
            glGetUniformfv(program, location, &value);
            EXPECT_FLOAT_EQ(value, *f);
        } else {
            const auto& v = std::get<std::array<float, 2>>(c.value);
            GLfloat value[2] = {-7, -7};
            glGetUniformfv(program, location, value);
            EXPECT_FLOAT_EQ(value[0], v[0]);
            EXPECT_FLOAT_EQ(value[1], v[1]);
        }
    }
    // The projection maps the 6 x 4 buffer onto clip space. The x scale is 2/6, the y scale is
    // 2/4, and the translation -1, -1 sits in column-major elements 12 and 13. So pixel (0, 0)
    // lands at (-1, -1), and (6, 4) lands at 2/6*6 - 1 = 1 and 2/4*4 - 1 = 1.
    GLfloat matrix[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "ModelviewProjection"), matrix);
    EXPECT_FLOAT_EQ(matrix[0], 2.0f / 6.0f);
    EXPECT_FLOAT_EQ(matrix[5], 2.0f / 4.0f);
    EXPECT_FLOAT_EQ(matrix[12], -1.0f);
    EXPECT_FLOAT_EQ(matrix[13], -1.0f);
    ExpectCleanState();
}

TEST_F(NoisePassTest, LayerQuadSpansTheLayerInLayerCoordinates) {
    // The layer is 20 x 10 at full resolution, 10 x 5 at half; the buffer of 6 x 4 lies at
    // (2, 1) on it.
    RunPass(6, 4, 2, 1, 1.0f);
    QuadVertices quad{};
    // The layer quad's vertices are read back from the buffer the pass filled.
    glBindBuffer(GL_ARRAY_BUFFER, data_.layerQuadVbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // u runs from 2 / 10 = 0.2 to (2 + 6) / 10 = 0.8 across the half-resolution width, and v runs
    // from 1 / 5 = 0.2 to (1 + 4) / 5 = 1.0. x and y are buffer pixels, 0 to 6 and 0 to 4, with z
    // always 0.
    const float expected[4][5] = {
        {0, 0, 0, 0.2f, 0.2f}, {6, 0, 0, 0.8f, 0.2f}, {0, 4, 0, 0.2f, 1.0f}, {6, 4, 0, 0.8f, 1.0f}};
    for (size_t k = 0; k < 4; ++k) {
        const QuadVertex& v = quad[k];
        EXPECT_FLOAT_EQ(v.x, expected[k][0]);
        EXPECT_FLOAT_EQ(v.y, expected[k][1]);
        EXPECT_FLOAT_EQ(v.z, expected[k][2]);
        EXPECT_FLOAT_EQ(v.u, expected[k][3]);
        EXPECT_FLOAT_EQ(v.v, expected[k][4]);
    }
}

TEST_F(NoisePassTest, LayersAreUsedWhenSetWhateverTheirDepth) {
    host::RenderWorld deep(3, 2, PF_PixelFormat_ARGB64, 1);
    host::RenderWorld floats(3, 2, PF_PixelFormat_ARGB128);
    // A 16-bit layer in slot 2 and a float layer in slot 3 must each switch on their useLayer
    // uniform; slot 1, left at -1, stays off.
    SetLayer(&RenderParams::Layer2, deep);
    SetLayer(&RenderParams::Layer3, floats);
    params_.NoiseVisible = 1.0;
    RunPass(4, 4, 0, 0, 1.0f);
    GLint use[3] = {-1, -1, -1};
    glGetUniformiv(data_.noiseProgram, glGetUniformLocation(data_.noiseProgram, "useLayer1"),
                   &use[0]);
    glGetUniformiv(data_.noiseProgram, glGetUniformLocation(data_.noiseProgram, "useLayer2"),
                   &use[1]);
    glGetUniformiv(data_.noiseProgram, glGetUniformLocation(data_.noiseProgram, "useLayer3"),
                   &use[2]);
    EXPECT_EQ(use[0], 0);
    EXPECT_EQ(use[1], 1);
    EXPECT_EQ(use[2], 1);
    ExpectCleanState();
}

TEST_F(NoisePassTest, FailuresLeaveTheStateClean) {
    host::RenderWorld deep(3, 2, PF_PixelFormat_ARGB64);
    host::RenderWorld floats(3, 2, PF_PixelFormat_ARGB128);
    struct Case {
        const char* what;
        std::function<void()> arm;
        PF_Err thrown;
    };
    // Each case arms one failure: a 16-bit pixel read that returns an error, a missing pixel data
    // suite, or a null noise gradient handle while the noise is visible. Each one must throw its
    // own error.
    const Case cases[] = {
        {"16-bit pixels with an error",
         [&] {
             SetLayer(&RenderParams::Layer1, deep);
             host::SetWorldSuiteFaults({.pixel_data16 = PF_Err_INVALID_INDEX});
         },
         PF_Err_INVALID_INDEX},
        {"pixel data suite missing for a float layer",
         [&] {
             SetLayer(&RenderParams::Layer3, floats);
             host::SuiteRegistry::Instance().SetMissing(kPFPixelDataSuite, true);
         },
         PF_Err_BAD_CALLBACK_PARAM},
        {"a gradient that locks to nothing",
         [&] {
             params_.NoiseVisible = 1.0;
             params_.Gradient = nullptr;
         },
         PF_Err_OUT_OF_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no layers and the live noise gradient, which undoes what the
        // previous case armed.
        params_.paramDefs.clear();
        params_.Layer1 = params_.Layer2 = params_.Layer3 = -1;
        params_.Gradient = noise_.Handle();
        c.arm();
        // The pass may throw either PF_Err or PF_ErrEnum, so both are caught; returning normally
        // counts as a failure.
        try {
            RunPass(4, 2, 0, 0, 1.0f);
            ADD_FAILURE() << "the pass did not fail";
        } catch (PF_Err err) {
            EXPECT_EQ(err, c.thrown);
        } catch (PF_ErrEnum err) {
            EXPECT_EQ(err, c.thrown);
        }
        // Faults are reset before the state check. ExpectCleanState then requires that the throw
        // left no program, no blending, no row length and no locked gradient behind.
        host::ResetWorldSuiteFaults();
        host::SuiteRegistry::Instance().ResetControls();
        ExpectCleanState();
    }
}

TEST_F(NoisePassTest, GradientTableSpansZeroToOne) {
    // The table has 2048 texels, and texel i holds the gradient at i / 2047. So 0 and 2047 are the
    // ends, and 1023 lies just under the middle, at about 0.49976. The comparison is exact, so the
    // table must evaluate the gradient the same way.
    const GLuint texture = MakeGradientTexture(BlackToWhite);
    const std::vector<Texel> texels = ReadFloatTexture(texture);
    ASSERT_EQ(texels.size(), 2048u);
    for (const size_t i : {size_t{0}, size_t{1023}, size_t{2047}}) {
        Texel expected{};
        EvaluateGradient(BlackToWhite, expected.data(), static_cast<float>(i) / 2047.0f);
        EXPECT_EQ(texels[i], expected) << "texel " << i;
    }
    // Making the table must leave GL_TEXTURE_2D bound to 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteTextures(1, &texture);
}

TEST_F(NoisePassTest, LayerTexturesNormaliseEveryDepth) {
    struct Case {
        PF_PixelFormat format;
        float scale;  // what the host's channel value is divided by
    };
    for (const Case& c :
         {Case{PF_PixelFormat_ARGB32, 255.0f}, Case{PF_PixelFormat_ARGB64, 65535.0f},
          Case{PF_PixelFormat_ARGB128, 1.0f}}) {
        SCOPED_TRACE(c.format);
        host::RenderWorld world(3, 2, c.format, 2);
        for (A_long y = 0; y < 2; ++y) {
            for (A_long x = 0; x < 3; ++x) {
                // Small values fit every depth. In 8 bits, 10 becomes 10 / 255; in 16 bits, 10 /
                // 65535; in float, 10 stays 10.
                const float v[4] = {float(10 + x), float(20 + y), float(30 + x + y), float(40)};
                if (c.format == PF_PixelFormat_ARGB32) {
                    world.At<PF_Pixel8>(x, y) = {A_u_char(v[0]), A_u_char(v[1]), A_u_char(v[2]),
                                                 A_u_char(v[3])};
                } else if (c.format == PF_PixelFormat_ARGB64) {
                    world.At<PF_Pixel16>(x, y) = {A_u_short(v[0]), A_u_short(v[1]), A_u_short(v[2]),
                                                  A_u_short(v[3])};
                } else {
                    world.At<PF_PixelFloat>(x, y) = {v[0], v[1], v[2], v[3]};
                }
            }
        }
        GLuint texture = 0;
        UploadLayerTexture(&in_, world.World(), &texture);
        const std::vector<Texel> texels = ReadFloatTexture(texture);
        for (A_long y = 0; y < 2; ++y) {
            for (A_long x = 0; x < 3; ++x) {
                // Channels in the host's order: alpha, red, green, blue as r, g, b, a; row 0 first.
                const Texel expected{(10 + x) / c.scale, (20 + y) / c.scale, (30 + x + y) / c.scale,
                                     40 / c.scale};
                // The texel index is y * 3 + x, with row 0 first, so (2, 1) is texel 5.
                const Texel& t = texels[static_cast<size_t>(y * 3 + x)];
                for (size_t k = 0; k < 4; ++k) {
                    EXPECT_NEAR(t[k], expected[k], 1e-6f);
                }
            }
        }
        glDeleteTextures(1, &texture);
        ExpectCleanState();
    }
}

// Eight contour lines whose alpha noise of the given kind hides part of them.
void SetLines(RenderParams& p, A_long alphaNoiseKind, double alphaRandomize) {
    p.LinesVisible = 1.0;
    p.LinesCount = 8;
    p.LinesAlphaNoiseType = alphaNoiseKind;
    p.LinesAlphaThreshold = 40;
    p.AlphaRandomize = alphaRandomize;
}

// Copies the float's bytes into an integer so the exact bit patterns can be compared, which tells
// signed zeros and NaN payloads apart.
std::uint32_t Bits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The first float channel whose bits differ, or "" when none does. Two NaNs that differ only in
// their sign bit count as the same: llvmpipe gives one program's NaN one sign and another's the
// other (0xffc00000 against 0x7fc00000), but their payloads match. A zero's sign does count.
std::string FirstBitDifferenceButNanSign(const std::vector<Texel>& a, const std::vector<Texel>& b) {
    if (a.size() != b.size()) {
        return std::to_string(a.size()) + " texels against " + std::to_string(b.size());
    }
    constexpr std::uint32_t signBit = 0x80000000u;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t c = 0; c < 4; ++c) {
            const std::uint32_t x = Bits(a[i][c]);
            const std::uint32_t y = Bits(b[i][c]);
            const bool nanSignOnly = std::isnan(a[i][c]) && (x ^ y) == signBit;
            if (x != y && !nanSignOnly) {
                char text[80];
                // Reports the first mismatch as its texel index, its channel 0 to 3 and both bit
                // patterns in hex.
                std::snprintf(text, sizeof text, "texel %zu channel %zu: %08x against %08x", i, c,
                              x, y);
                return text;
            }
        }
    }
    return "";
}

// True when red, green and blue are all NaN; alpha is not checked.
bool ColourIsNan(const Texel& t) {
    return std::isnan(t[0]) && std::isnan(t[1]) && std::isnan(t[2]);
}

// One set of parameters read back three ways: the reduced float texture, and the output pass
// converted to 8 and to 16 bits.
struct DrawnFrames {
    std::vector<Texel> floats;
    std::vector<std::uint8_t> eightBit;
    std::vector<std::uint16_t> sixteenBit;
};

class NoiseVariantTest : public NoisePassTest {
  protected:
    static constexpr std::int32_t Width = 64;
    static constexpr std::int32_t Height = 36;

    // The frame in every depth: the float frame and the 8-bit one take multiplier 1, the
    // 16-bit one its own (which also scales the layers the shader reads).
    DrawnFrames Draw(const AESDK_OpenGL::NoiseVariant& variant) {
        DrawnFrames frames;
        RunPass(Width, Height, 0, 0, 1.0f, variant);
        // Read before the second RunPass redraws the reduced texture; the 8-bit conversion also
        // runs before that redraw.
        frames.floats = ReadFloatTexture(data_.reducedTexture);
        frames.eightBit = Converted<std::uint8_t>(GL_UNSIGNED_BYTE, 1.0f);
        const float m16 = 65535.0f / 32768.0f;
        RunPass(Width, Height, 0, 0, m16, variant);
        frames.sixteenBit = Converted<std::uint16_t>(GL_UNSIGNED_SHORT, m16);
        return frames;
    }

  private:
    template <typename T>
    std::vector<T> Converted(GLenum type, float multiplier) {
        // Fits the output texture to type, draws reducedTexture through the output pass into it,
        // and reads the attached target back as Width * Height RGBA values of T. It then sets
        // program 0 and turns blending off, so the next pass starts with neither.
        AESDK_OpenGL::FitOutputTarget(data_, type);
        AESDK_OpenGL::AttachColorTarget(data_, data_.outputTexture);
        glClear(GL_COLOR_BUFFER_BIT);
        AESDK_OpenGL::OutputPass(data_, Width, Height, data_.reducedTexture, multiplier);
        // Four channels per pixel: 64 * 36 * 4 = 9216 values.
        std::vector<T> pixels(static_cast<size_t>(Width * Height * 4));
        glReadPixels(0, 0, Width, Height, GL_RGBA, type, pixels.data());
        glUseProgram(0);
        glDisable(GL_BLEND);
        return pixels;
    }
};

void FillLayer(host::RenderWorld& world) {
    for (A_long y = 0; y < 4; ++y) {
        for (A_long x = 0; x < 8; ++x) {
            // The channels vary with x and y. Row 0 has a first channel of 255 and a last of 10;
            // row 3 has 75 and 190. Every value stays within 0 to 255.
            world.At<PF_Pixel8>(x, y) = {A_u_char(255 - 60 * y), A_u_char(30 * x),
                                         A_u_char(200 - 20 * x), A_u_char(60 * y + 10)};
        }
    }
}

TEST_F(NoiseVariantTest, ProgramsBuiltForTheSwitchesDrawWhatTheGeneralProgramDraws) {
    in_.width = 2 * Width;  // the layer's 0 to 1 spans the frame at half resolution
    in_.height = 2 * Height;
    host::RenderWorld layer1(8, 4, PF_PixelFormat_ARGB32);
    host::RenderWorld layer2(8, 4, PF_PixelFormat_ARGB32);
    host::RenderWorld layer3(8, 4, PF_PixelFormat_ARGB32);
    FillLayer(layer1);
    FillLayer(layer2);
    FillLayer(layer3);
    struct Case {
        const char* what;
        std::function<void(RenderParams&)> set;
        enum { NoLayers, ColourLayer, AllLayers } layers = NoLayers;
        bool nanColour = false;  // the float frame's colour is NaN in every texel
    };
    // Each case changes only the switches it tests. The layers field says which layer slots are
    // filled.
    const Case cases[] = {
        {"Fluid", [](RenderParams&) {}},
        {"Voronoi", [](RenderParams& p) { p.NoiseType = 2; }},
        {"Smoke", [](RenderParams& p) { p.NoiseType = 3; }},
        {"Worley", [](RenderParams& p) { p.NoiseType = 4; }},
        {"Fluid, complexity 1", [](RenderParams& p) { p.Complexity = 1; }},
        {"Fluid, complexity 100", [](RenderParams& p) { p.Complexity = 100; }},
        {"Smoke, complexity 1", [](RenderParams& p) { p.NoiseType = 3, p.Complexity = 1; }},
        {"Fluid, lines, Fluid alpha noise", [](RenderParams& p) { SetLines(p, 1, 0); }},
        {"Voronoi, lines, Voronoi alpha noise randomized",
         [](RenderParams& p) { p.NoiseType = 2, SetLines(p, 2, 25); }},
        {"Smoke, lines, Smoke alpha noise",
         [](RenderParams& p) { p.NoiseType = 3, SetLines(p, 3, 0); }},
        {"Worley, lines, Worley alpha noise randomized",
         [](RenderParams& p) { p.NoiseType = 4, SetLines(p, 4, -40); }},
        {"Fluid, lines, complexity 100, alpha complexity 1",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.Complexity = 100;
             p.LinesAlphaNoiseComplexity = 1;
         }},
        {"both evolution loops on",
         [](RenderParams& p) {
             SetLines(p, 1, 30);
             p.LoopEvolution = true;
             p.LinesAlphaNoiseLoopEvolution = true;
             p.Evolution = 200;
             p.LinesAlphaNoiseEvolution = -70;
         }},
        {"add blend",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.LinesBlendMode = 2;
         }},
        {"multiply blend, lines randomized",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.LinesBlendMode = 3;
             p.LinesRandomize = 50;
             p.WidthRandomize = 80;
             p.GradientRandomize = 20;
             p.Seed = 7;
         }},
        {"noise hidden, lines shown",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.NoiseVisible = 0.0;
         }},
        {"noise and lines hidden", [](RenderParams& p) { p.NoiseVisible = 0.0; }},
        {"gradient from layer 3",
         [](RenderParams& p) {
             p.ColorizeMode = 2;
             p.GradientRandomizeAmplitude = 20;
         },
         Case::ColourLayer},
        {"reflection without a layer", [](RenderParams& p) { p.ColorizeMode = 3; }},
        {"reflection from layer 3, lines",
         [](RenderParams& p) {
             p.ColorizeMode = 3;
             SetLines(p, 1, 0);
         },
         Case::ColourLayer},
        {"every crop on",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.NoiseBottomCroppingThreshold = 30;
             p.NoiseBottomCroppingFeather = 10;
             p.NoiseTopCroppingEnabled = true;
             p.NoiseTopCroppingThreshold = 80;
             p.NoiseTopCroppingFeather = 5;
             p.LinesBottomCroppingEnabled = true;
             p.LinesBottomCroppingThreshold = 40;
             p.LinesTopCroppingEnabled = true;
             p.LinesTopCroppingThreshold = 70;
             p.LinesTopCroppingFeather = 10;
         }},
        {"layers 1 and 2 inverted, lines looped",
         [](RenderParams& p) {
             SetLines(p, 1, 0);
             p.Layer1LightnessInvert = 1.0;
             p.Layer2AlphaInvert = 1.0;
             p.Layer2Mult = -0.5;
             p.AlphaTreshold = 30;
             p.LinesLoop = 1;
             p.NoiseGradientLoop = 1;
         },
         Case::AllLayers},
        // An infinite noise scale makes the height NaN, and the reflection's normal with it.
        {"Voronoi looped at scale 0, reflection without a layer, no cut",
         [](RenderParams& p) {
             p.NoiseType = 2;
             p.LoopEvolution = true;
             p.Scale = 0;
             p.ColorizeMode = 3;
             p.NoiseBottomCroppingEnabled = false;
         },
         Case::NoLayers, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        params_.paramDefs.clear();
        params_.Layer1 = params_.Layer2 = params_.Layer3 = -1;
        // Layer 3 is added for any layered case and layers 1 and 2 only for AllLayers, so layer
        // 3's def always takes index 0.
        if (c.layers != Case::NoLayers) {
            SetLayer(&RenderParams::Layer3, layer3);
        }
        if (c.layers == Case::AllLayers) {
            SetLayer(&RenderParams::Layer1, layer1);
            SetLayer(&RenderParams::Layer2, layer2);
        }
        render_test::SetDefaults(params_);
        // The case's changes are applied after the defaults, so they override them.
        c.set(params_);
        const AESDK_OpenGL::NoiseVariant variant = AESDK_OpenGL::NoiseVariantFor(params_);
        // Each case must yield some defines, so each one compares a program built with them
        // against the general program drawn with an empty variant.
        ASSERT_NE(AESDK_OpenGL::NoiseVariantDefines(variant), "");
        // Both draws use the same parameters; only the variant differs.
        const DrawnFrames general = Draw({});
        const DrawnFrames specialised = Draw(variant);
        // The float frames must match bit for bit, apart from a NaN's sign. The 8- and 16-bit
        // conversions must match exactly.
        EXPECT_EQ(FirstBitDifferenceButNanSign(specialised.floats, general.floats), "");
        if (c.nanColour) {
            // For the scale-0 case the general frame must be NaN in every texel's colour, so the
            // match above also covers NaN texels.
            EXPECT_TRUE(std::all_of(general.floats.begin(), general.floats.end(), ColourIsNan));
        }
        EXPECT_TRUE(specialised.eightBit == general.eightBit);
        EXPECT_TRUE(specialised.sixteenBit == general.sixteenBit);
    }
}

}  // namespace
