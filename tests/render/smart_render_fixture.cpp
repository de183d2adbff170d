/*
 * Gives each test a globally set-up host, one instance and world suites, and renders frames
 * through the host's smart-render path. SetUp runs global setup, then the instance's setup, then
 * installs the world suites, resets the suite and handle counts and records the handle baseline
 * that ExpectEverythingGivenBack compares against. TearDown disarms world-suite faults and
 * registry controls, ends the instance and only then sets the host down. FramePixels and FillWorld
 * convert between colours on the 0 to 1 scale and each pixel depth.
 */
#include "tests/render/smart_render_fixture.h"

#include <cmath>

#include "gradient/gradient_text.h"
#include "host/suite_registry.h"
#include "host/world_suites.h"

namespace render_test {

void SmartRenderFixture::SetUp() {
    // A failed ASSERT returns from SetUp before the instance is made; TearDown's reset of an empty
    // instance_ then does nothing.
    ASSERT_EQ(host_.Command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    instance_.emplace(host_);
    ASSERT_EQ(instance_->Setup(), PF_Err_NONE);
    SetNoiseGradient(Gradient{{0.0f, GradientStop{GradientMode::sin, 0, 0, 0, 1}},
                              {1.0f, GradientStop{GradientMode::sin, 1, 1, 1, 1}}});
    host::InstallWorldSuites();
    // Counts are reset and the baseline taken last, so handles made during set-up are not counted
    // against a frame.
    host::SuiteRegistry::Instance().ResetCounts();
    host::HandleLedger::Instance().ResetCounts();
    handles_before_ = host::HandleLedger::Instance().Counts();
}

void SmartRenderFixture::TearDown() {
    host::ResetWorldSuiteFaults();
    host::SuiteRegistry::Instance().ResetControls();
    instance_.reset();
    host_.Command(PF_Cmd_GLOBAL_SETDOWN);
}

// Only input, output and faults are set; every other SmartFrame field keeps its default.
host::SmartFrameResult SmartRenderFixture::Render(host::RenderWorld& input,
                                                  host::RenderWorld& output,
                                                  const host::SmartRenderFaults& faults) {
    host::SmartFrame frame;
    frame.input = &input;
    frame.output = &output;
    frame.faults = faults;
    return Render(frame);
}

host::SmartFrameResult SmartRenderFixture::Render(const host::SmartFrame& frame) {
    return host::RenderSmartFrame(host_, frame);
}

void SmartRenderFixture::ExpectEverythingGivenBack(const host::SmartFrameResult& result) {
    EXPECT_EQ(instance_->Counts().Out(), 0u) << "parameters still checked out";
    EXPECT_EQ(result.counts.LayerPixelsOut(), 0u) << "input pixels still checked out";
    EXPECT_EQ(result.counts.misuses, 0u);
    EXPECT_EQ(host::SuiteRegistry::Instance().Outstanding(), 0u) << "suites not released";
    const host::HandleCounts handles = host::HandleLedger::Instance().Counts();
    // Compared with the baseline rather than zero, so handles live before the frame do not count
    // as left behind.
    EXPECT_EQ(handles.live, handles_before_.live) << "handles not disposed";
    EXPECT_EQ(handles.locked_now, 0u) << "handles left locked";
    EXPECT_EQ(handles.misuses, 0u);
}

void SmartRenderFixture::SetNoiseGradient(const Gradient& gradient) {
    // The struct is kept as given, so NoiseGradient returns it rather than what its text parses
    // back to.
    instance_->SetGradient("Gradient", GradientToText(gradient));
    noise_gradient_ = gradient;
}

std::vector<Rgba> FramePixels(host::RenderWorld& world) {
    std::vector<Rgba> pixels;
    for (A_long y = 0; y < world.Height(); ++y) {
        for (A_long x = 0; x < world.Width(); ++x) {
            switch (world.Format()) {
                // Formats outside the three, like BgraFormat, are read as 8-bit.
                default: {  // 8-bit, and formats outside the three (4 bytes per pixel)
                    const auto& p = world.At<PF_Pixel8>(x, y);
                    pixels.push_back(
                        {p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f, p.alpha / 255.0f});
                    break;
                }
                case PF_PixelFormat_ARGB64: {
                    const auto& p = world.At<PF_Pixel16>(x, y);
                    // Full scale is 32768, so 32768 reads as 1.0 and 16384 as 0.5.
                    pixels.push_back({p.red / 32768.0f, p.green / 32768.0f, p.blue / 32768.0f,
                                      p.alpha / 32768.0f});
                    break;
                }
                case PF_PixelFormat_ARGB128: {
                    const auto& p = world.At<PF_PixelFloat>(x, y);
                    pixels.push_back({p.red, p.green, p.blue, p.alpha});
                    break;
                }
            }
        }
    }
    return pixels;
}

void FillWorld(host::RenderWorld& world, const Rgba& c) {
    for (A_long y = 0; y < world.Height(); ++y) {
        for (A_long x = 0; x < world.Width(); ++x) {
            switch (world.Format()) {
                default: {
                    const auto q = [](float v) {
                        return static_cast<A_u_char>(std::lround(v * 255));
                    };
                    // PF_Pixel8 takes alpha, red, green, blue while Rgba is indexed red, green,
                    // blue, alpha; Marker's 0.5 gives lround(127.5) = 128 in each channel.
                    world.At<PF_Pixel8>(x, y) = PF_Pixel8{q(c[3]), q(c[0]), q(c[1]), q(c[2])};
                    break;
                }
                case PF_PixelFormat_ARGB64: {
                    const auto q = [](float v) {
                        // 0.5 becomes 16384 exactly and 1.0 becomes 32768, matching FramePixels'
                        // scale.
                        return static_cast<A_u_short>(std::lround(v * 32768));
                    };
                    world.At<PF_Pixel16>(x, y) = PF_Pixel16{q(c[3]), q(c[0]), q(c[1]), q(c[2])};
                    break;
                }
                case PF_PixelFormat_ARGB128:
                    // Stored without quantizing, so FramePixels gives the colour back exactly.
                    world.At<PF_PixelFloat>(x, y) = PF_PixelFloat{c[3], c[0], c[1], c[2]};
                    break;
            }
        }
    }
}

void ExpectFrameNear(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected,
                     float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    int misses = 0;
    // Stops after five mismatched pixels, and each pixel reports only its first bad channel.
    for (size_t i = 0; i < actual.size() && misses < 5; ++i) {
        for (size_t c = 0; c < 4; ++c) {
            // Written as a negated <= so that a NaN difference also counts as a miss.
            if (!(std::fabs(actual[i][c] - expected[i][c]) <= tolerance)) {
                ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << actual[i][c]
                              << ", expected " << expected[i][c];
                ++misses;
                break;
            }
        }
    }
}

}  // namespace render_test
