/*
 * Tests global set-up, the per-thread lookup of render data, and set-down, built on
 * CreateCommonData, CurrentRenderContext, RenderContexts and ReleaseRenderContexts. The fixture
 * runs set-up before each test and set-down after it, then checks that the live context count is
 * back to its start, so a context a test leaves behind fails that test. Renders go through
 * RenderFrame, which reports the thread index, the data used, whether that data was opened, and
 * whether the frame came out right. Most tests render on threads of their own, since the index and
 * the data belong to a thread.
 */
#include "gl/render_contexts.h"

#include <glbinding/AbstractFunction.h>
#include <glbinding/Binding.h>
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl_binding_context.h"
#include "platform/platform_faults.h"
#include "platform/platform_state.h"
#include "tests/gl/test_render.h"
#include "tests/support/test_gl_context.h"

using namespace gl33core;
using AESDK_OpenGL::AESDK_OpenGL_EffectRenderData;
using kavel_gl_test::ColourFor;
using kavel_gl_test::RenderFrame;
using kavel_gl_test::RenderOutcome;

namespace {

// Runs the function on a new thread, which then ends.
void OnNewThread(const std::function<void()>& function) {
    // Joining at once means the thread has ended, with any per-thread state gone, before the
    // caller goes on.
    std::thread(function).join();
}

// Also counts overlapping matches, since each search restarts one past the last hit; for example
// "aa" in "aaa" counts 2.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Global set-up before each test, global set-down after it.
class RenderContextsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before set-up, so the common context counts against the test.
        contextsBefore = kavel_platform::LiveContextCount();
        ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
    }
    void TearDown() override {
        // Faults are cleared first so that set-down cannot fail because of one the test left set.
        kavel_platform::ClearFaults();
        EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
        EXPECT_EQ(kavel_platform::LiveContextCount(), contextsBefore);
    }

    std::size_t contextsBefore = 0;
};

// Render threads share one entry-point table; one resolved lazily by whichever thread calls
// first would be written while others read it. Global set-up leaves none to resolve.
TEST_F(RenderContextsTest, SetUpResolvesEveryEntryPointBeforeAnyRenderThread) {
    OnNewThread([] {
        // Checked from a new thread that never rendered, so only set-up could have resolved the
        // functions.
        glbinding::Binding::useContext(CurrentGlBindingContext());
        std::vector<std::string> unresolved;
        for (const glbinding::AbstractFunction* function : glbinding::Binding::functions()) {
            if (!function->isResolved()) {
                unresolved.emplace_back(function->name());
            }
        }
        // unresolved.front() is evaluated only when the check fails, since gtest streams the
        // message only then, and by that point the list is not empty.
        EXPECT_TRUE(unresolved.empty())
            << unresolved.size() << " unresolved, first " << unresolved.front();
    });
}

TEST_F(RenderContextsTest, SecondRenderOnAThreadGetsTheSameOpenedData) {
    OnNewThread([] {
        // -1 is the index of a thread that has not rendered yet.
        EXPECT_EQ(RenderThreadIndex, -1);
        ::testing::internal::CaptureStdout();
        const RenderOutcome first = RenderFrame(ColourFor(1));
        const RenderOutcome second = RenderFrame(ColourFor(2));
        const std::string output = ::testing::internal::GetCapturedStdout();

        EXPECT_GE(first.threadIndex, 0);
        EXPECT_EQ(second.threadIndex, first.threadIndex);
        EXPECT_EQ(second.data, first.data);
        EXPECT_TRUE(first.opened);
        EXPECT_FALSE(second.opened);
        EXPECT_TRUE(first.frameOk);
        EXPECT_TRUE(second.frameOk);
        // A single diagnostic block means the second render reused the data without opening it
        // again.
        EXPECT_EQ(CountOf(output, "OpenGL Version:  "), 1u);
        // A render leaves nothing current on its thread afterwards.
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    });
}

TEST_F(RenderContextsTest, ThreadsRenderingFirstAtOnceGetDistinctIndicesAndData) {
    constexpr int kThreads = 8;
    std::vector<RenderOutcome> outcomes(kThreads);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own slot, so outcomes needs no lock.
            outcomes[i] = RenderFrame(ColourFor(i));
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::int32_t> indices;
    std::set<AESDK_OpenGL_EffectRenderData*> data;
    std::set<HGLRC> contexts;
    for (const RenderOutcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.frameOk);
        indices.insert(outcome.threadIndex);
        data.insert(outcome.data.get());
        contexts.insert(outcome.data->context);
        // The table entry at the thread's index is the same data the render used.
        EXPECT_EQ(RenderContexts.at(outcome.threadIndex), outcome.data);
    }
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(data.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(contexts.size(), static_cast<std::size_t>(kThreads));
}

// The host's own context is current on the set-down thread. Each render data must delete its
// objects in its own context: deleted in the host's, the shared textures would live on. A render
// still holding its data keeps it past set-down.
TEST_F(RenderContextsTest, SetDownFromAnotherThreadDestroysEveryRenderDataInItsOwnContext) {
    constexpr int kThreads = 3;
    std::vector<GLuint> textures(kThreads);
    std::vector<GLuint> programs(kThreads);
    // Sized kThreads + 1 so the main thread takes part in both barriers: it waits for all renders,
    // and the threads wait for it to finish set-down.
    std::barrier rendered(kThreads + 1);
    std::barrier setDown(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                // The outcome ends with this block, so the thread holds no data while set-down
                // runs.
                const RenderOutcome outcome = RenderFrame(ColourFor(i));
                EXPECT_TRUE(outcome.frameOk);
                textures[i] = outcome.data->outputTexture;
                programs[i] = outcome.data->noiseProgram;
            }
            rendered.arrive_and_wait();
            setDown.arrive_and_wait();  // idle between renders, as a host's render thread
        });
    }
    rendered.arrive_and_wait();
    kavel_test::ScopedGlContext host;
    // Rendered on the main thread, and held keeps its data alive through set-down.
    const RenderOutcome held = RenderFrame(ColourFor(7));  // a render still in progress
    ASSERT_TRUE(held.frameOk);

    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    EXPECT_EQ(wglGetCurrentContext(), host.context());
    EXPECT_TRUE(RenderContexts.empty());
    EXPECT_EQ(CommonData, nullptr);
    EXPECT_EQ(kavel_platform::LiveContextCount(), contextsBefore + 2);  // held's and the host's
    {
        AESDK_OpenGL::SavedWglContext saved;
        // Checked in held's context, which shared objects with the others: their deleted names
        // read false there while held's own still exist.
        held.data->MakeRenderContextCurrent();
        for (GLuint texture : textures) {
            EXPECT_EQ(glIsTexture(texture), GL_FALSE) << texture;
        }
        EXPECT_EQ(glIsTexture(held.data->outputTexture), GL_TRUE);
        for (GLuint program : programs) {
            EXPECT_EQ(glIsProgram(program), GL_FALSE) << program;
        }
        EXPECT_EQ(glIsProgram(held.data->noiseProgram), GL_TRUE);
    }
    setDown.arrive_and_wait();
    for (auto& thread : threads) {
        thread.join();
    }
}

// Its window went with the thread, so its context cannot be made current again; set-down still
// deletes the context, and the objects go with their share group.
TEST_F(RenderContextsTest, SetDownDeletesTheContextOfARenderThreadThatEnded) {
    HGLRC context = nullptr;
    OnNewThread([&] {
        const RenderOutcome outcome = RenderFrame(ColourFor(2));
        EXPECT_TRUE(outcome.frameOk);
        context = outcome.data->context;
    });
    // After its thread ends, the context still exists until set-down.
    ASSERT_TRUE(kavel_platform::IsContext(context));
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    EXPECT_FALSE(kavel_platform::IsContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST_F(RenderContextsTest, NewSetUpGivesAThreadANewUnopenedDataUnderItsOldIndex) {
    std::barrier rendered(2);
    std::barrier setUpAgain(2);
    std::thread renderThread([&] {
        std::weak_ptr<AESDK_OpenGL_EffectRenderData> old;
        std::int32_t index = -1;
        {
            const RenderOutcome outcome = RenderFrame(ColourFor(4));
            old = outcome.data;
            index = outcome.threadIndex;
        }
        rendered.arrive_and_wait();
        setUpAgain.arrive_and_wait();
        // Set-down dropped the table's reference, and the thread's own reference went earlier, so
        // the old data is gone.
        EXPECT_TRUE(old.expired());
        // The thread keeps its index across set-ups but gets a new, unopened data, which the next
        // render opens.
        const auto fresh = CurrentRenderContext();
        EXPECT_EQ(RenderThreadIndex, index);
        EXPECT_FALSE(fresh->initialized);
        EXPECT_EQ(fresh->context, nullptr);
        EXPECT_EQ(RenderContexts.at(index), fresh);
        EXPECT_TRUE(RenderFrame(ColourFor(5)).frameOk);
    });
    rendered.arrive_and_wait();
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    EXPECT_EQ(CreateCommonData(), PF_Err_NONE);
    setUpAgain.arrive_and_wait();
    renderThread.join();
}

TEST_F(RenderContextsTest, SecondSetUpReplacesTheCommonDataAndDeletesItsContext) {
    // The first common's handles are kept to check they are gone after the second set-up.
    const HGLRC first = CommonData->context;
    const HWND firstWindow = CommonData->window;
    ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
    EXPECT_NE(CommonData->context, nullptr);
    EXPECT_FALSE(kavel_platform::IsContext(first));
    EXPECT_FALSE(IsWindow(firstWindow));
}

TEST_F(RenderContextsTest, FailedSetUpAnswers4KeepsAnEmptyCommonDataAndTheHostContext) {
    kavel_test::ScopedGlContext host;
    // A failed window creation fails set-up, yet a common data still exists with no context, and
    // the host's context and DC are current again.
    kavel_platform::FailNext(kavel_platform::Fault::CreateWindow);
    EXPECT_EQ(CreateCommonData(), PF_Err_OUT_OF_MEMORY);
    ASSERT_NE(CommonData, nullptr);
    EXPECT_EQ(CommonData->context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), host.context());
    EXPECT_EQ(wglGetCurrentDC(), host.dc());
}

TEST(RenderContextsSetDown, WithoutSetUpOrTwiceAnswers0) {
    // No fixture here, so set-down first runs with no set-up at all. Repeating it after one set-up
    // also answers 0 and leaves CommonData null.
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    ASSERT_EQ(CreateCommonData(), PF_Err_NONE);
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
    EXPECT_EQ(CommonData, nullptr);
}

}  // namespace
