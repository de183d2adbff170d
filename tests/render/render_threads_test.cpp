// Several host render threads rendering frames of one sequence at once, each in its own GL
// context, give the very frames that one thread gives.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/render/smart_render_fixture.h"

using host::RenderWorld;
using render_test::FramePixels;
using render_test::Rgba;

namespace {

constexpr int FrameCount = 8;
constexpr A_long Width = 24;
constexpr A_long Height = 16;

class RenderThreadsTest : public render_test::SmartRenderFixture {
  protected:
    // Frame k of the sequence; the evolution turns with time, so every frame differs.
    std::vector<Rgba> RenderFrame(int k, PF_Err& err) {
        RenderWorld input(Width, Height, PF_PixelFormat_ARGB128);
        RenderWorld output(Width, Height, PF_PixelFormat_ARGB128, 1);
        host::SmartFrame frame;
        frame.input = &input;
        frame.output = &output;
        frame.current_time = k;
        frame.time_scale = 24;
        err = host::RenderSmartFrame(host_, frame).render;
        return FramePixels(output);
    }
};

TEST_F(RenderThreadsTest, ConcurrentThreadsGiveTheFramesOfOneThread) {
    // 25 degrees a frame at 24 frames a second.
    instance_->SetAngle("Evolution", 0, 0.0);
    instance_->SetAngle("Evolution", 600, 1.0);
    instance_->SetCheckbox("LinesVisible", true);

    std::vector<std::vector<Rgba>> expected(FrameCount);
    std::thread single([&] {
        for (int k = 0; k < FrameCount; ++k) {
            PF_Err err = PF_Err_NONE;
            expected[static_cast<size_t>(k)] = RenderFrame(k, err);
            ASSERT_EQ(err, PF_Err_NONE);
        }
    });
    single.join();
    ASSERT_NE(expected[0], expected[1]);

    std::vector<std::vector<Rgba>> frames(FrameCount);
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int k = next++; k < FrameCount; k = next++) {
                PF_Err err = PF_Err_NONE;
                frames[static_cast<size_t>(k)] = RenderFrame(k, err);
                failures += err != PF_Err_NONE ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    for (int k = 0; k < FrameCount; ++k) {
        EXPECT_EQ(frames[static_cast<size_t>(k)], expected[static_cast<size_t>(k)])
            << "frame " << k;
    }
    EXPECT_EQ(instance_->Counts().Out(), 0u);
}

}  // namespace
