// Several host render threads rendering frames of one sequence at once, each in its own GL
// context, give the very frames that one thread gives.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "tests/render/smart_render_fixture.h"

using host::RenderWorld;
using render_test::FramePixels;
using render_test::Rgba;

namespace {

constexpr int FrameCount = 8;
constexpr int ThreadCount = 4;
constexpr A_long Width = 24;
constexpr A_long Height = 16;

using Frames = std::vector<std::vector<Rgba>>;

class RenderThreadsTest : public render_test::SmartRenderFixture {
  protected:
    // An evolving sequence with contour lines and a multiplying layer, so a frame reaches every
    // texture, target and program the effect has.
    void SetUpSequence() {
        // 25 degrees a frame at 24 frames a second.
        instance_->SetAngle("Evolution", 0, 0.0);
        instance_->SetAngle("Evolution", 600, 1.0);
        instance_->SetCheckbox("LinesVisible", true);
        layer_ = std::make_shared<RenderWorld>(5, 3, PF_PixelFormat_ARGB128, 2);
        render_test::FillWorld(*layer_, Rgba{0.6f, 0.6f, 0.6f, 1.0f});
        instance_->SetLayer("Layer1", layer_);
    }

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

    Frames RenderOnOneThread() {
        Frames frames(FrameCount);
        std::thread single([&] {
            for (int k = 0; k < FrameCount; ++k) {
                PF_Err err = PF_Err_NONE;
                frames[static_cast<size_t>(k)] = RenderFrame(k, err);
                EXPECT_EQ(err, PF_Err_NONE) << "frame " << k;
            }
        });
        single.join();
        return frames;
    }

    // Every thread waits for all the others before its first frame, so the first frames of
    // every render context are drawn at the same moment.
    Frames RenderOnThreadsStartingTogether() {
        Frames frames(FrameCount);
        std::atomic<int> next{0};
        std::atomic<int> failures{0};
        std::latch start(ThreadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < ThreadCount; ++t) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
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
        return frames;
    }

    void ExpectSameFrames(const Frames& frames, const Frames& expected) {
        ASSERT_NE(expected[0], expected[1]);
        for (int k = 0; k < FrameCount; ++k) {
            EXPECT_EQ(frames[static_cast<size_t>(k)], expected[static_cast<size_t>(k)])
                << "frame " << k;
        }
        EXPECT_EQ(instance_->Counts().Out(), 0u);
    }

    std::shared_ptr<RenderWorld> layer_;
};

TEST_F(RenderThreadsTest, ConcurrentThreadsGiveTheFramesOfOneThread) {
    SetUpSequence();
    const Frames expected = RenderOnOneThread();
    const Frames frames = RenderOnThreadsStartingTogether();
    ExpectSameFrames(frames, expected);
}

// CTest runs each test in a process of its own, so here nothing in the process has drawn a frame
// before the render threads start together: whatever the first frame sets up (programs,
// targets, the GL entry points it calls) is set up on several threads at once.
TEST_F(RenderThreadsTest, ThreadsStartingTogetherInAFreshProcessGiveTheFramesOfOneThread) {
    SetUpSequence();
    const Frames frames = RenderOnThreadsStartingTogether();
    const Frames expected = RenderOnOneThread();
    ExpectSameFrames(frames, expected);
}

}  // namespace
