// A process that runs many global set-up / render / set-down cycles keeps its memory flat: the
// contexts, windows, binding slots and GL objects of a cycle are all given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "gl/render_contexts.h"
#include "platform/platform_state.h"
#include "tests/gl/render_pool.h"
#include "tests/gl/test_render.h"

namespace {

constexpr int kWarmUpCycles = 30;
constexpr int kCycles = 100;
// Measured here: after the warm-up the allocator still grows in steps of up to about 2 MB now
// and then. Leaks are far larger: the contexts of one cycle left behind add about 14 MB a cycle,
// a binding handle per context about 20 MB over the run.
constexpr long kToleranceBytes = 6L * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // freed memory is held back, so resident memory grows
#else
constexpr bool kSanitized = false;
#endif

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TEST(SetUpRenderSetDownCycles, KeepMemoryFlat) {
    if (kSanitized) {
        GTEST_SKIP() << "resident memory means nothing under a sanitizer";
    }
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    std::atomic<int> spoiled{0};
    const auto frame = [&spoiled](int number) {
        if (!kavel_gl_test::RenderFrame(kavel_gl_test::ColourFor(number)).frameOk) {
            ++spoiled;
        }
    };
    // Two host render threads that live across cycles, and one new thread each cycle.
    kavel_gl_test::RenderPool pool(2, [&](int number, int) { frame(number); });
    const std::size_t contextsBefore = kavel_platform::LiveContextCount();
    const auto cycle = [&] {
        ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
        pool.RunRound();
        std::thread([&] { frame(5); }).join();
        ASSERT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
        ASSERT_EQ(kavel_platform::LiveContextCount(), contextsBefore);
    };

    for (int i = 0; i < kWarmUpCycles; ++i) {
        cycle();
    }
    const long before = ResidentBytes();
    for (int i = 0; i < kCycles; ++i) {
        cycle();
    }
    const long growth = ResidentBytes() - before;
    std::fprintf(stderr, "resident memory growth over %d cycles: %ld KB\n", kCycles, growth / 1024);
    EXPECT_LT(growth, kToleranceBytes);
    EXPECT_EQ(spoiled, 0);
}

}  // namespace
