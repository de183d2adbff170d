// Eight threads make their first render at the same moment, over and over in one process: on
// new threads (first render ever) and on threads that outlive set-down (first render after a
// new set-up). Opening contexts while other threads draw must never crash or spoil a frame.
#include <glbinding/AbstractFunction.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <thread>
#include <vector>

#include "gl/render_contexts.h"
#include "platform/platform_state.h"
#include "tests/gl/render_pool.h"
#include "tests/gl/test_render.h"

using kavel_gl_test::ColourFor;
using kavel_gl_test::RenderFrame;

namespace {

constexpr int kThreads = 8;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRounds = 10;  // a sanitizer sees a fault when it happens, not by chance
#else
constexpr int kRounds = 50;
#endif

// The binding keeps one slot per context handle it has been given; a new handle resizes the
// slots of every function without a lock, under threads that may be calling GL through them.
struct BindingSlots : glbinding::AbstractFunction {
    static int Count() { return s_maxpos + 1; }
};

// A first render and a second one on the calling thread; counts what went wrong.
void TwoFrames(int number, std::atomic<int>& spoiled, std::atomic<int>& notOpened) {
    const auto first = RenderFrame(ColourFor(number));
    const auto second = RenderFrame(ColourFor(number + 1));
    if (!first.opened || second.opened || first.data != second.data) {
        ++notOpened;
    }
    if (!first.frameOk || !second.frameOk) {
        ++spoiled;
    }
}

class FirstRendersAtOnce : public ::testing::Test {
  protected:
    void SetUp() override {
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);  // the diagnostic lines, quickly
        contextsBefore = kavel_platform::LiveContextCount();
    }
    void TearDown() override {
        // Only the first context of the process may have given the binding a handle.
        EXPECT_EQ(BindingSlots::Count(), 1);
    }
    void EndRound() {
        ASSERT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
        ASSERT_EQ(kavel_platform::LiveContextCount(), contextsBefore);
    }

    std::size_t contextsBefore = 0;
    std::atomic<int> spoiled{0};
    std::atomic<int> notOpened{0};
};

TEST_F(FirstRendersAtOnce, OnNewThreads) {
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
        std::barrier start(kThreads);
        std::vector<std::thread> threads;
        for (int number = 0; number < kThreads; ++number) {
            threads.emplace_back([&, number] {
                start.arrive_and_wait();
                TwoFrames(number, spoiled, notOpened);
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(RenderContexts.size(), static_cast<std::size_t>(kThreads));
        EndRound();
    }
    EXPECT_EQ(spoiled, 0);
    EXPECT_EQ(notOpened, 0);
}

TEST_F(FirstRendersAtOnce, OnThreadsThatOutliveSetDown) {
    kavel_gl_test::RenderPool pool(
        kThreads, [&](int number, int round) { TwoFrames(number + round, spoiled, notOpened); });
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
        pool.RunRound();
        EXPECT_EQ(RenderContexts.size(), static_cast<std::size_t>(kThreads));
        EndRound();
    }
    EXPECT_EQ(spoiled, 0);
    EXPECT_EQ(notOpened, 0);
}

}  // namespace
