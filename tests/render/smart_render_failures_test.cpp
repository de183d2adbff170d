// Every way a smart render can fail: the answer, the message, what was drawn, and that every
// parameter, the input pixels, every suite and every handle went back to the host.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/render_world.h"
#include "host/suite_registry.h"
#include "host/world_suites.h"
#include "platform/platform_faults.h"
#include "tests/render/smart_render_fixture.h"

using host::RenderWorld;
using render_test::FillWorld;
using render_test::FramePixels;
using render_test::Rgba;

namespace {

// A format the effect's table lacks, so one case expects it refused; FramePixels still reads it,
// as 4-byte pixels.
constexpr PF_PixelFormat BgraFormat = 0x61726762;  // "bgra" in memory
// Its alpha of 0.5 differs from the opaque white that a drawn frame holds here, so an unchanged
// output shows the render wrote nothing.
constexpr Rgba Marker{0.5f, 0.5f, 0.5f, 0.5f};     // what the host's output held before

// nothing: the output must still equal its marker fill; frame: every pixel must be opaque white;
// any: pixels are not compared, only the padding.
enum class Drawn { nothing, frame, any };

// One row of the table: how to arm the failure and what the render must then answer and leave. A
// row that leaves out format and width renders a 6-pixel-wide ARGB32 frame, and later rows set
// them by position.
struct FailureCase {
    const char* what;
    // Arms the failure; may change the frame's worlds and format.
    std::function<void(host::Instance&, host::SmartFrame&)> arm;
    PF_Err answer;
    const char* message;  // null: no message
    Drawn drawn;
    // Whether the input's pixels must have been checked out exactly once; false for failures met
    // before that checkout.
    bool inputCheckedOut;
    // Whether the world suite must have been acquired exactly once, counted from a reset made just
    // before the render.
    bool worldSuiteAcquired;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    A_long width = 6;
};

// Clears the platform faults and resets the handle ledger's counts before the fixture's own
// teardown ends the instance and sets the host down.
class SmartRenderFailureTest : public render_test::SmartRenderFixture {
  protected:
    void TearDown() override {
        kavel_platform::ClearFaults();
        host::HandleLedger::Instance().ResetCounts();
        SmartRenderFixture::TearDown();
    }
};

// Each case gets fresh worlds and a fresh frame. The expected input checkout and world-suite
// acquisition switch from false to true once down the table and stay true, so the cases run in the
// order the render meets those steps.
TEST_F(SmartRenderFailureTest, EveryFailureAnswersAndGivesEverythingBack) {
    const FailureCase cases[] = {
        {"parameter checkout fails",
         [](auto& instance, auto&) {
             // Fails the third parameter checkout; the two before it succeed, and
             // ExpectEverythingGivenBack still requires them checked back in.
             instance.SetFaults({.checkout_at = 3, .checkout_error = PF_Err_INVALID_INDEX});
         },
         PF_Err_INVALID_INDEX, nullptr, Drawn::nothing, false, false},
        {"no basic suite", [](auto&, auto& frame) { frame.without_basic_suite = true; },
         PF_Err_BAD_CALLBACK_PARAM, nullptr, Drawn::nothing, false, false},
        {"no smart-render callbacks",
         [](auto&, auto& frame) { frame.missing_callback = host::SmartFrame::Missing::record; },
         PF_Err_BAD_CALLBACK_PARAM, nullptr, Drawn::nothing, false, false},
        {"no input checkout callback",
         [](auto&, auto& frame) {
             // Missing callbacks, even a missing check-in, fail the frame before the input is
             // checked out, as each of these rows expects no checkout.
             frame.missing_callback = host::SmartFrame::Missing::checkout_layer_pixels;
         },
         PF_Err_BAD_CALLBACK_PARAM, nullptr, Drawn::nothing, false, false},
        {"no input check-in callback",
         [](auto&, auto& frame) {
             frame.missing_callback = host::SmartFrame::Missing::checkin_layer_pixels;
         },
         PF_Err_BAD_CALLBACK_PARAM, nullptr, Drawn::nothing, false, false},
        {"no output checkout callback",
         [](auto&, auto& frame) {
             frame.missing_callback = host::SmartFrame::Missing::checkout_output;
         },
         PF_Err_BAD_CALLBACK_PARAM, nullptr, Drawn::nothing, false, false},
        {"input checkout fails",
         [](auto&, auto& frame) { frame.faults.checkout_layer_pixels = PF_Err_INVALID_INDEX; },
         PF_Err_INVALID_INDEX, nullptr, Drawn::nothing, false, false},
        {"output checkout fails",
         [](auto&, auto& frame) { frame.faults.checkout_output = PF_Err_INVALID_INDEX; },
         PF_Err_INVALID_INDEX, nullptr, Drawn::nothing, true, false},
        {"world suite missing",
         [](auto&, auto&) { host::SuiteRegistry::Instance().SetMissing(kPFWorldSuite, true); },
         PF_Err_BAD_CALLBACK_PARAM, "Couldn't load suite.", Drawn::nothing, true, false},
        {"render context cannot be made",
         [](auto&, auto&) {
             // Only the next context creation fails; ARenderAfterAFailedContextOpensIt relies on
             // that.
             kavel_platform::FailNext(kavel_platform::Fault::CreateContextAttribs);
         },
         PF_Err_OUT_OF_MEMORY, nullptr, Drawn::nothing, true, true},
        {"pixel format query fails",
         [](auto&, auto&) {
             host::SetWorldSuiteFaults({.get_pixel_format = PF_Err_INVALID_INDEX});
         },
         PF_Err_INVALID_INDEX, nullptr, Drawn::nothing, true, true},
        {"pixel format outside the table", [](auto&, auto&) {}, PF_Err_BAD_CALLBACK_PARAM, nullptr,
         Drawn::nothing, true, true, BgraFormat},
        {"target beyond the GPU's limit", [](auto&, auto&) {}, PF_Err_OUT_OF_MEMORY, nullptr,
         Drawn::nothing, true, true, PF_PixelFormat_ARGB32, 70000},
        {"an empty input", [](auto&, auto&) {}, PF_Err_OUT_OF_MEMORY, nullptr, Drawn::nothing, true,
         true, PF_PixelFormat_ARGB32, 0},
        {"read-back handle not made",
         [](auto&, auto&) { host::HandleLedger::Instance().FailNthNew(1); }, PF_Err_OUT_OF_MEMORY,
         nullptr, Drawn::nothing, true, true},
        {"read-back handle not locked",  // after the two gradients' locks
         [](auto&, auto&) { host::HandleLedger::Instance().FailNthLock(3); }, PF_Err_OUT_OF_MEMORY,
         nullptr, Drawn::nothing, true, true},
        {"float iteration fails",
         [](auto&, auto&) { host::SetWorldSuiteFaults({.iterate = PF_Err_INVALID_INDEX}); },
         PF_Err_INVALID_INDEX, nullptr, Drawn::any, true, true, PF_PixelFormat_ARGB128},
        {"host asks to abort", [](auto&, auto& frame) { frame.faults.abort = PF_Interrupt_CANCEL; },
         PF_Interrupt_CANCEL, nullptr, Drawn::frame, true, true},
        {"world suite release fails",
         [](auto&, auto&) { host::SuiteRegistry::Instance().SetReleaseFails(kPFWorldSuite, true); },
         PF_Err_BAD_CALLBACK_PARAM, "Couldn't release suite.", Drawn::frame, true, true},
        {"parameter check-in fails",
         [](auto& instance, auto&) {
             // Fails the second parameter check-in, after the frame is drawn, so the output must
             // still hold the whole frame.
             instance.SetFaults({.checkin_at = 2, .checkin_error = PF_Err_INVALID_INDEX});
         },
         PF_Err_INVALID_INDEX, nullptr, Drawn::frame, true, true},
        {"input check-in fails",
         [](auto&, auto& frame) { frame.faults.checkin_layer_pixels = PF_Err_INVALID_INDEX; },
         PF_Err_INVALID_INDEX, nullptr, Drawn::frame, true, true},
        {"the first failure wins over later ones",
         [](auto& instance, auto& frame) {
             // The abort is met first, so the answer must be the abort's own, not either check-in
             // error armed below.
             frame.faults.abort = PF_Interrupt_CANCEL;
             instance.SetFaults({.checkin_at = 1, .checkin_error = PF_Err_INVALID_INDEX});
             frame.faults.checkin_layer_pixels = PF_Err_INTERNAL_STRUCT_DAMAGED;
         },
         PF_Interrupt_CANCEL, nullptr, Drawn::frame, true, true},
    };
    // White at both ends, so every pixel of a drawn frame is opaque white, which Drawn::frame
    // checks; the fixture set it up black to white.
    SetNoiseGradient(Gradient{{0.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}},
                              {1.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}}});
    for (const FailureCase& c : cases) {
        // Names the case in every failure reported below.
        SCOPED_TRACE(c.what);
        // Only the output is made with a fourth argument, and only its padding is checked after
        // the render.
        RenderWorld input(c.width, 2, c.format);
        RenderWorld output(c.width, 2, c.format, 1);
        // The copy lets any write to the output, even by a failing render, show in the comparison.
        FillWorld(output, Marker);
        const std::vector<Rgba> before = FramePixels(output);
        host::SmartFrame frame;
        frame.input = &input;
        frame.output = &output;
        c.arm(*instance_, frame);
        // Reset after arming and before the render, so Acquisitions counts this frame's
        // acquisitions alone.
        host::SuiteRegistry::Instance().ResetCounts();
        // Every case, even one refused for a missing callback, must check out at least one
        // parameter, so the count must rise.
        const size_t checkoutCalls = instance_->Counts().checkout_calls;
        const host::SmartFrameResult result = Render(frame);
        // Disarm the registry, world-suite and platform faults straight after the render, so the
        // next case starts without them.
        host::SuiteRegistry::Instance().ResetControls();
        host::ResetWorldSuiteFaults();
        kavel_platform::ClearFaults();

        EXPECT_EQ(result.render, c.answer);
        // The display flag must be set exactly when a message is expected, and return_msg must be
        // empty when none is.
        const bool messaged = (result.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0;
        EXPECT_EQ(messaged, c.message != nullptr);
        EXPECT_EQ(std::string(result.out.return_msg), c.message != nullptr ? c.message : "");
        EXPECT_EQ(result.counts.layer_pixel_checkouts, c.inputCheckedOut ? 1u : 0u);
        EXPECT_EQ(host::SuiteRegistry::Instance().Acquisitions(kPFWorldSuite),
                  c.worldSuiteAcquired ? 1u : 0u);
        EXPECT_GT(instance_->Counts().checkout_calls, checkoutCalls);
        // Runs for the cases that fail before anything is taken too, where it shows nothing was
        // left out.
        ExpectEverythingGivenBack(result);
        if (c.drawn == Drawn::nothing) {
            EXPECT_EQ(FramePixels(output), before) << "drawn although the frame failed";
        } else if (c.drawn == Drawn::frame) {
            for (const Rgba& p : FramePixels(output)) {
                EXPECT_EQ(p, (Rgba{1, 1, 1, 1}));
            }
        }
        // Checked in every case, whether the frame was drawn or not.
        EXPECT_TRUE(output.PaddingIntact());
    }
}

// Once for the output and once for a layer parameter: rowbytes of 12 cannot hold six 4-byte
// pixels, so the render must answer BAD_CALLBACK_PARAM and draw nothing.
TEST_F(SmartRenderFailureTest, WorldsWhoseRowsCannotHoldTheirWidthAreRefused) {
    for (const bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "layer" : "output");
        RenderWorld input(6, 2, PF_PixelFormat_ARGB32);
        RenderWorld output(6, 2, PF_PixelFormat_ARGB32, 1);
        RenderWorld layerWorld(6, 2, PF_PixelFormat_ARGB32);
        FillWorld(output, Marker);
        const std::vector<Rgba> before = FramePixels(output);
        // A copy of the world struct, so the change below alters only the copy; its pixel pointer
        // still leads to the original's pixels.
        PF_EffectWorld shortRows = layer ? *layerWorld.World() : *output.World();
        shortRows.rowbytes = 4 * 3;  // half a row
        host::SmartFrame frame;
        frame.input = &input;
        frame.output = &output;
        // Saved so the output's own rowbytes is put back right after the render, before its pixels
        // are compared.
        const A_long rowbytes = output.World()->rowbytes;
        if (layer) {
            instance_->SetLayer("Layer1", std::make_shared<PF_EffectWorld>(shortRows));
        } else {
            output.World()->rowbytes = shortRows.rowbytes;
        }
        const host::SmartFrameResult result = Render(frame);
        output.World()->rowbytes = rowbytes;
        // Clears the layer so the next pass renders without it.
        instance_->SetLayer("Layer1", std::shared_ptr<PF_EffectWorld>{});
        EXPECT_EQ(result.render, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(FramePixels(output), before);
        EXPECT_TRUE(output.PaddingIntact());
        ExpectEverythingGivenBack(result);
    }
}

// A layer longer than the largest texture the context holds cannot be sampled: the frame fails
// as one whose target the GPU cannot make, nothing is drawn, and the next frame renders. A
// layer at the limit gives the frame that a small layer of the same colour gives.
TEST_F(SmartRenderFailureTest, LayersBeyondTheGpusTextureLimitFailTheFrame) {
    struct LayerCase {
        A_long width;
        A_long height;
        PF_PixelFormat format;
        PF_Err answer;
    };
    // A side one over MaxLayerSide, in width or height, fails as out of memory; a side of exactly
    // MaxLayerSide renders.
    const LayerCase cases[] = {
        {host::MaxLayerSide + 1, 1, PF_PixelFormat_ARGB32, PF_Err_OUT_OF_MEMORY},
        {1, host::MaxLayerSide + 1, PF_PixelFormat_ARGB64, PF_Err_OUT_OF_MEMORY},
        {host::MaxLayerSide + 1, 2, PF_PixelFormat_ARGB128, PF_Err_OUT_OF_MEMORY},
        {host::MaxLayerSide, 1, PF_PixelFormat_ARGB32, PF_Err_NONE},
        {1, host::MaxLayerSide, PF_PixelFormat_ARGB64, PF_Err_NONE},
    };
    // Opaque grey in every pixel, so a small layer and one at the limit hold the same colour.
    const Rgba grey{0.5f, 0.5f, 0.5f, 1.0f};
    const auto greyLayer = [&](A_long width, A_long height, PF_PixelFormat format) {
        auto layer = std::make_shared<RenderWorld>(width, height, format);
        FillWorld(*layer, grey);
        return layer;
    };
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        RenderWorld input(6, 2, c.format);
        RenderWorld output(6, 2, c.format, 1);

        // A 2x1 layer of the same grey gives the frame that a layer at the limit must reproduce.
        instance_->SetLayer("Layer1", greyLayer(2, 1, c.format));
        ASSERT_EQ(Render(input, output).render, PF_Err_NONE);
        const std::vector<Rgba> smallLayerFrame = FramePixels(output);

        // Refilled with the marker so a refused layer is seen to leave the output as it was.
        FillWorld(output, Marker);
        const std::vector<Rgba> before = FramePixels(output);
        instance_->SetLayer("Layer1", greyLayer(c.width, c.height, c.format));
        const host::SmartFrameResult result = Render(input, output);
        // Cleared before the checks, so the next render runs without the layer.
        instance_->SetLayer("Layer1", std::shared_ptr<RenderWorld>{});
        EXPECT_EQ(result.render, c.answer);
        ExpectEverythingGivenBack(result);
        EXPECT_EQ(FramePixels(output), c.answer == PF_Err_NONE ? smallLayerFrame : before);
        EXPECT_TRUE(output.PaddingIntact());

        // Without the layer, the following render must succeed again.
        EXPECT_EQ(Render(input, output).render, PF_Err_NONE) << "the next frame";
    }
}

// Only one context creation is made to fail, so the second render must make its context and
// succeed.
TEST_F(SmartRenderFailureTest, ARenderAfterAFailedContextOpensIt) {
    RenderWorld input(3, 2, PF_PixelFormat_ARGB32);
    RenderWorld output(3, 2, PF_PixelFormat_ARGB32);
    kavel_platform::FailNext(kavel_platform::Fault::CreateContextAttribs);
    EXPECT_EQ(Render(input, output).render, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(Render(input, output).render, PF_Err_NONE);
}

}  // namespace
