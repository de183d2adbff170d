// A host with the effect loaded and globally set up, an applied instance with its parameters
// set up (the noise gradient black to white), and helpers to render frames through the host's
// smart-render play and to read them back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gradient/gradient.h"
#include "host/handle_ledger.h"
#include "host/host.h"
#include "host/instance.h"
#include "host/render_world.h"
#include "host/smart_render.h"
#include "tests/render/reference_frame.h"

namespace render_test {

class SmartRenderFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    host::SmartFrameResult Render(host::RenderWorld& input, host::RenderWorld& output,
                                  const host::SmartRenderFaults& faults = {});
    host::SmartFrameResult Render(const host::SmartFrame& frame);

    // Every parameter, the input pixels, every suite and every handle the frame took is back.
    void ExpectEverythingGivenBack(const host::SmartFrameResult& result);

    // Makes `gradient` the noise gradient's value, through its text form as a user types it.
    void SetNoiseGradient(const Gradient& gradient);
    const Gradient& NoiseGradient() const { return noise_gradient_; }

    host::Host host_;
    // Ends before global set-down, as the host disposes an instance's values first.
    std::optional<host::Instance> instance_;
    host::HandleCounts handles_before_{};

  private:
    Gradient noise_gradient_;
};

// The frame's pixels as straight (red, green, blue, alpha) on the 0 to 1 scale: 8-bit / 255,
// 16-bit / 32768, float as it is.
std::vector<Rgba> FramePixels(host::RenderWorld& world);

// Sets every pixel of a world of any depth to a colour given on the 0 to 1 scale.
void FillWorld(host::RenderWorld& world, const Rgba& colour);

// Every pixel within tolerance of the expected frame, with the first misses reported.
void ExpectFrameNear(const std::vector<Rgba>& actual, const std::vector<Rgba>& expected,
                     float tolerance);

}  // namespace render_test
