// What a user sees in rendered frames: depths and scales, the Fluid noise against its formula,
// the three layers, downsampling and origins, and frames with nothing drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "effect/param_ids.h"
#include "tests/render/smart_render_fixture.h"

using host::RenderWorld;
using render_test::ExpectedFrame;
using render_test::ExpectFrameNear;
using render_test::FillWorld;
using render_test::FluidHeightComplexity1;
using render_test::FrameGeometry;
using render_test::FramePixels;
using render_test::GradientTableSample;
using render_test::Rgba;

namespace {

// Adds helpers for setting the noise colour and computing expected colours to the smart-render
// fixture; every test below renders through it.
class FrameContentTest : public render_test::SmartRenderFixture {
  public:
    void SetFlatNoiseColour(const Rgba& c) {
        // Both stops hold the same colour, so every height between 0 and 1 comes out as c and the
        // rendered frame is one flat colour.
        SetNoiseGradient(Gradient{{0.0f, GradientStop{GradientMode::sin, c[0], c[1], c[2], c[3]}},
                                  {1.0f, GradientStop{GradientMode::sin, c[0], c[1], c[2], c[3]}}});
    }
    // Fluid at complexity 1: a height that a test can work out.
    void UseFluidComplexity1() { instance_->SetNumber("Complexity", 1); }
    // The shader's colour for a height with the default noise gradient, opaque.
    Rgba Coloured(float height) {
        Rgba c = GradientTableSample(NoiseGradient(), height);
        // Alpha is forced to 1 whatever alpha the gradient table holds.
        c[3] = 1.0f;
        return c;
    }
};

// colour is in red, green, blue, alpha order. The expected values are raw channel values at the
// format's depth: 0 to 255, 0 to 32768, or float.
struct DepthCase {
    PF_PixelFormat format;
    Rgba colour;
    double alpha, red, green, blue;  // raw channel values read back
};

TEST_F(FrameContentTest, EveryDepthReadsBackInItsOwnScale) {
    // Worked values: blue 0.25 gives 63.75 → 64 in 8 bits and 0.25 × 32768 = 8192 in 16 bits,
    // while red 2.0 clamps to the full scale. In the 16-bit case green 0.5 gives 16384, and blue
    // 1.0001 clamps to 32768 rather than rising past it.
    const DepthCase cases[] = {
        {PF_PixelFormat_ARGB32, {1, 0, 1, 1}, 255, 255, 0, 255},
        {PF_PixelFormat_ARGB64, {1, 0, 1, 1}, 32768, 32768, 0, 32768},
        {PF_PixelFormat_ARGB128, {1, 0, 1, 1}, 1.0, 1.0, 0.0, 1.0},
        // Out of range: clamped in 8 and 16 bits, kept in float. 16-bit channels end at the
        // host's full scale 32768, whatever lies above 1.
        {PF_PixelFormat_ARGB32, {2.0f, -0.5f, 0.25f, 1}, 255, 255, 0, 64},
        {PF_PixelFormat_ARGB64, {2.0f, -0.5f, 0.25f, 1}, 32768, 32768, 0, 8192},
        {PF_PixelFormat_ARGB64, {1.5f, 0.5f, 1.0001f, 1}, 32768, 32768, 16384, 32768},
        {PF_PixelFormat_ARGB128, {2.0f, -0.5f, 0.25f, 1}, 1.0, 2.0, -0.5, 0.25},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << std::hex << c.format << " red " << c.colour[0]);
        SetFlatNoiseColour(c.colour);
        RenderWorld input(5, 3, c.format);
        RenderWorld output(5, 3, c.format, 3);
        const host::SmartFrameResult result = Render(input, output);
        ASSERT_EQ(result.render, PF_Err_NONE);
        for (A_long y = 0; y < 3; ++y) {
            for (A_long x = 0; x < 5; ++x) {
                double a = 0, r = 0, g = 0, b = 0;
                if (c.format == PF_PixelFormat_ARGB32) {
                    const auto& p = output.At<PF_Pixel8>(x, y);
                    a = p.alpha, r = p.red, g = p.green, b = p.blue;
                } else if (c.format == PF_PixelFormat_ARGB64) {
                    const auto& p = output.At<PF_Pixel16>(x, y);
                    a = p.alpha, r = p.red, g = p.green, b = p.blue;
                } else {
                    const auto& p = output.At<PF_PixelFloat>(x, y);
                    a = p.alpha, r = p.red, g = p.green, b = p.blue;
                }
                EXPECT_EQ(a, c.alpha);
                EXPECT_EQ(r, c.red);
                EXPECT_EQ(g, c.green);
                EXPECT_EQ(b, c.blue);
            }
        }
        // PaddingIntact confirms the render wrote nothing beyond each row's pixels.
        EXPECT_TRUE(output.PaddingIntact());
        ExpectEverythingGivenBack(result);
    }
}

TEST_F(FrameContentTest, FluidAtComplexityOneFollowsItsFormula) {
    UseFluidComplexity1();
    for (const PF_PixelFormat format : {PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB64}) {
        RenderWorld input(9, 6, format);
        RenderWorld output(9, 6, format);
        ASSERT_EQ(Render(input, output).render, PF_Err_NONE);
        // Row 0 is the top row in memory and lies at v near 0, where the height is 0.5: a
        // flipped frame would not match.
        const auto expected = ExpectedFrame(FrameGeometry{9, 6, 0, 0, 9, 6}, [&](float u, float v) {
            return Coloured(FluidHeightComplexity1(u, v));
        });
        // 2e-3 is well above one 16-bit step (about 3e-5), so the 16-bit pass is held to the same
        // tolerance as float.
        ExpectFrameNear(FramePixels(output), expected, 2e-3f);
    }
}

// The host hands layers at the frame's depth.
struct LayerCase {
    // what is the trace label, and layer is the layer parameter that receives the image.
    const char* what;
    MainParams layer;
    PF_PixelFormat format;
    Rgba layerColour;
    // Computes the expected colour from the Fluid height and the layer colour as read back. The
    // "alpha under the threshold" case expects a fully transparent result.
    std::function<Rgba(FrameContentTest&, float height, const Rgba& layer)> shaded;
};

TEST_F(FrameContentTest, LayersMultiplyAddAndColour) {
    const LayerCase cases[] = {
        {"multiply",
         MainParams::Layer1,
         PF_PixelFormat_ARGB32,
         {0.5f, 0.5f, 0.5f, 1.0f},
         [](FrameContentTest& t, float h, const Rgba& l) { return t.Coloured(h * l[0]); }},
        {"add",
         MainParams::Layer2,
         PF_PixelFormat_ARGB64,
         {0.25f, 0.25f, 0.25f, 1.0f},
         [](FrameContentTest& t, float h, const Rgba& l) { return t.Coloured(h + l[0]); }},
        {"colour",
         MainParams::Layer3,
         PF_PixelFormat_ARGB128,
         {0.8f, 0.2f, 0.4f, 0.5f},
         [](FrameContentTest&, float, const Rgba& l) { return l; }},
        {"multiply, alpha under the threshold",
         MainParams::Layer1,
         PF_PixelFormat_ARGB64,
         {0.5f, 0.5f, 0.5f, 0.0f},
         [](FrameContentTest&, float, const Rgba&) {
             return Rgba{0, 0, 0, 0};
         }},
    };
    UseFluidComplexity1();
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The "colour" case, on Layer3, uses ColorizeMode popup value 2; every other case uses 1.
        instance_->SetPopup("ColorizeMode", c.layer == MainParams::Layer3 ? 2 : 1);
        RenderWorld layer(7, 5, c.format, 2);
        FillWorld(layer, c.layerColour);
        // The expectation uses the colour after quantisation. For example, 0.5 in 8 bits is stored
        // as 128, which reads back as 128/255 ≈ 0.502, not 0.5.
        const Rgba seen = FramePixels(layer)[0];  // as quantised at the layer's depth
        const std::string layerKey = ParamIdName(ToId(c.layer));
        instance_->SetLayer(layerKey, std::make_shared<PF_EffectWorld>(*layer.World()));
        RenderWorld input(7, 5, c.format);
        RenderWorld output(7, 5, c.format);
        const host::SmartFrameResult result = Render(input, output);
        // The layer is cleared before the assertion, so an early return never leaves the instance
        // holding a layer whose world goes out of scope at the end of this iteration.
        instance_->SetLayer(layerKey, std::shared_ptr<PF_EffectWorld>{});
        ASSERT_EQ(result.render, PF_Err_NONE);
        const auto expected = ExpectedFrame(FrameGeometry{7, 5, 0, 0, 7, 5}, [&](float u, float v) {
            return c.shaded(*this, FluidHeightComplexity1(u, v), seen);
        });
        // An 8-bit frame is within half a step of the exact value.
        ExpectFrameNear(FramePixels(output), expected,
                        c.format == PF_PixelFormat_ARGB32 ? 3e-3f : 2e-3f);
        ExpectEverythingGivenBack(result);
    }
}

struct PlacementCase {
    const char* what;
    // width and height are the buffer's size. originX and originY place the buffer inside the
    // layer and can be negative.
    A_long width, height, originX, originY;
    A_long layerWidth, layerHeight;  // full resolution
    PF_RationalScale downsample;
};

TEST_F(FrameContentTest, PatternStaysInLayerCoordinates) {
    const PlacementCase cases[] = {
        {"full frame", 10, 6, 0, 0, 10, 6, {1, 1}},
        {"half resolution", 5, 3, 0, 0, 10, 6, {1, 2}},
        {"buffer inside the layer, half resolution", 4, 2, 2, 1, 20, 10, {1, 2}},
        {"buffer reaching beyond the layer", 8, 5, -2, -1, 6, 4, {1, 1}},
    };
    UseFluidComplexity1();
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The origin is set on the input world; the output world has the same size at origin 0, 0.
        RenderWorld input(c.width, c.height, PF_PixelFormat_ARGB128, 0, c.originX, c.originY);
        RenderWorld output(c.width, c.height, PF_PixelFormat_ARGB128);
        host::SmartFrame frame;
        frame.input = &input;
        frame.output = &output;
        frame.downsample_x = frame.downsample_y = c.downsample;
        frame.layer_width = c.layerWidth;
        frame.layer_height = c.layerHeight;
        ASSERT_EQ(Render(frame).render, PF_Err_NONE);
        // A downsample of {1, 2} gives 0.5, so a 20x10 layer is 10x5 at render size. The 4x2
        // buffer at (2, 1) sits inside it. The last case's 8x5 buffer at (-2, -1) extends beyond
        // every edge of its 6x4 layer.
        const float ds =
            static_cast<float>(c.downsample.num) / static_cast<float>(c.downsample.den);
        const FrameGeometry geometry{c.width,   c.height,          c.originX,
                                     c.originY, c.layerWidth * ds, c.layerHeight * ds};
        const auto expected = ExpectedFrame(
            geometry, [&](float u, float v) { return Coloured(FluidHeightComplexity1(u, v)); });
        ExpectFrameNear(FramePixels(output), expected, 2e-3f);
    }
}

TEST_F(FrameContentTest, NothingVisibleGivesATransparentFrame) {
    instance_->SetCheckbox("NoiseVisible", false);
    instance_->SetCheckbox("LinesVisible", false);
    RenderWorld input(6, 4, PF_PixelFormat_ARGB32);
    RenderWorld output(6, 4, PF_PixelFormat_ARGB32);
    // The output starts opaque white, so all zeros show that the render cleared it rather than
    // leaving it untouched.
    FillWorld(output, {1, 1, 1, 1});
    ASSERT_EQ(Render(input, output).render, PF_Err_NONE);
    for (const Rgba& p : FramePixels(output)) {
        EXPECT_EQ(p, (Rgba{0, 0, 0, 0}));
    }
}

TEST_F(FrameContentTest, OutputLargerThanTheInputGetsWhatFits) {
    for (const PF_PixelFormat format :
         {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        SetFlatNoiseColour({1, 1, 1, 1});
        RenderWorld input(4, 3, format);
        RenderWorld output(6, 5, format, 2);
        ASSERT_EQ(Render(input, output).render, PF_Err_NONE);
        const std::vector<Rgba> pixels = FramePixels(output);
        for (A_long y = 0; y < 5; ++y) {
            for (A_long x = 0; x < 6; ++x) {
                // Only the top-left 4x3 region the input covers gets colour; the rest of the 6x5
                // output must be transparent zeros.
                const bool covered = x < 4 && y < 3;
                const Rgba expected = covered ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 0};
                // FramePixels is indexed row by row here, so pixel (x, y) is at y × 6 + x.
                EXPECT_EQ(pixels[static_cast<size_t>(y * 6 + x)], expected) << x << ", " << y;
            }
        }
        EXPECT_TRUE(output.PaddingIntact());
    }
}

}  // namespace
