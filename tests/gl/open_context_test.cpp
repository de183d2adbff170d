/*
 * Tests OpenContext, SavedWglContext and the destruction of common and render data, using the
 * platform layer's counters and fault injection. Each test opens GL data under a SavedWglContext,
 * so whatever was current on entry is put back when that scope ends. A common data is opened with
 * no share source, and a render data is opened with a common data whose objects it shares. Window
 * class names come from the process-wide WindowClassCounter, so tests compare against the value
 * read at their start rather than fixed numbers. FailNext and FailAlways make chosen platform
 * steps fail.
 */
#include <glbinding/Meta.h>
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gl/gl_base.h"
#include "platform/platform_faults.h"
#include "platform/platform_state.h"
#include "tests/gl/test_render.h"
#include "tests/support/test_gl_context.h"

using namespace gl33core;
using AESDK_OpenGL::AESDK_OpenGL_EffectCommonData;
using AESDK_OpenGL::AESDK_OpenGL_EffectRenderData;
using AESDK_OpenGL::AESDK_OpenGL_Fault;
using AESDK_OpenGL::OpenContext;
using AESDK_OpenGL::SavedWglContext;
using kavel_platform::Fault;

namespace {

// Builds the class name OpenContext is expected to register for a counter value; for example 3
// gives AESDK_OpenGL_Kavel_Win_Class3.
std::string ClassName(int number) {
    return "AESDK_OpenGL_Kavel_Win_Class" + std::to_string(number);
}

// A common data opened on the test thread, as global set-up does, and nothing current after.
class OpenContextTest : public ::testing::Test {
  protected:
    // The saver lives only for SetUp's scope, and ending that scope undoes the make-current of
    // OpenContext before the test body runs.
    void SetUp() override {
        SavedWglContext saved;
        OpenContext(*common, nullptr);
    }
    // Clears a FailAlways a test set, or a FailNext no step used, so neither reaches the next
    // test.
    void TearDown() override { kavel_platform::ClearFaults(); }

    // Held by shared_ptr so tests can pass common.get() as the share source of a render data.
    std::shared_ptr<AESDK_OpenGL_EffectCommonData> common =
        std::make_shared<AESDK_OpenGL_EffectCommonData>();
};

TEST_F(OpenContextTest, ClassNamesCountOnAcrossCommonAndRenderData) {
    const int first = AESDK_OpenGL::WindowClassCounter;
    auto other = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    SavedWglContext saved;
    // Each open takes one counter value in the order opened: other gets first, render gets first +
    // 1, and the counter ends two higher.
    OpenContext(*other, nullptr);
    OpenContext(*render, common.get());
    EXPECT_EQ(other->windowClassName, ClassName(first));
    EXPECT_EQ(render->windowClassName, ClassName(first + 1));
    EXPECT_TRUE(kavel_platform::IsClassRegistered(render->windowClassName.c_str()));
    EXPECT_EQ(AESDK_OpenGL::WindowClassCounter, first + 2);
}

TEST_F(OpenContextTest, ThreadsOpeningAtOnceGetDistinctClassesAndContexts) {
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<AESDK_OpenGL_EffectRenderData>> renders;
    for (int i = 0; i < kThreads; ++i) {
        renders.push_back(std::make_shared<AESDK_OpenGL_EffectRenderData>());
    }
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Every thread has its own saver because the current context is per thread, and the
        // barrier makes all eight OpenContext calls overlap.
        threads.emplace_back([&, i] {
            SavedWglContext saved;
            start.arrive_and_wait();
            OpenContext(*renders[i], common.get());
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Sets drop duplicates, so sizes of kThreads mean no two threads got the same class name or
    // context, and a null context would show in count(nullptr).
    std::set<std::string> names;
    std::set<HGLRC> contexts;
    for (const auto& render : renders) {
        names.insert(render->windowClassName);
        contexts.insert(render->context);
        EXPECT_TRUE(kavel_platform::ShareObjects(common->context, render->context));
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(contexts.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(contexts.count(nullptr), 0u);
}

TEST_F(OpenContextTest, RenderDataGets33ContextSharingTheCommonObjects) {
    SavedWglContext saved;
    common->MakeRenderContextCurrent();
    // The texture is made in the common's context before the render data exists, so seeing it from
    // the render context shows the objects are shared.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    OpenContext(*render, common.get());
    // OpenContext leaves the new render context and its own DC current, so the GL queries below
    // read that context.
    EXPECT_EQ(wglGetCurrentContext(), render->context);
    EXPECT_EQ(wglGetCurrentDC(), render->dc);
    GLint major = 0;
    GLint profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_GE(major, 3);
    EXPECT_EQ(profile, static_cast<GLint>(GL_CONTEXT_CORE_PROFILE_BIT));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glDeleteTextures(1, &texture);
}

TEST_F(OpenContextTest, ShareSourceWithoutContextGivesLegacyContextAndLooksUpAgain) {
    SavedWglContext saved;
    // A common data never opened has no context; sharing with it gives a compatibility-profile
    // context that shares nothing with the fixture's common.
    AESDK_OpenGL_EffectCommonData noContext;
    auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    OpenContext(*render, &noContext);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, static_cast<GLint>(GL_CONTEXT_COMPATIBILITY_PROFILE_BIT));
    EXPECT_FALSE(kavel_platform::ShareObjects(common->context, render->context));

    // The legacy path looks the entry points up again: a failing lookup fails the open.
    auto second = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    // FailNext fails just the next lookup, so the first open above was not affected.
    kavel_platform::FailNext(Fault::GetProcAddress);
    EXPECT_THROW(OpenContext(*second, &noContext), AESDK_OpenGL_Fault);
}

// One row of the parameterised failure test: the fault to inject and which kind of data reaches
// that step.
struct FailingStep {
    const char* label;
    Fault fault;
    bool renderData;  // the step is reached when opening a render data, else a common data
};

// Lets gtest name the row by its label in failure messages.
void PrintTo(const FailingStep& step, std::ostream* out) {
    *out << step.label;
}

// Inherits the fixture's opened common data, which render rows use as their share source.
class FailedOpenTest : public OpenContextTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(FailedOpenTest, ThrowsFault1AndLeavesNothingBehind) {
    const FailingStep& step = GetParam();
    // A render data converts to the common data pointer, so both kinds of row read the same fields
    // below.
    std::shared_ptr<AESDK_OpenGL_EffectCommonData> target =
        step.renderData ? std::make_shared<AESDK_OpenGL_EffectRenderData>()
                        : std::make_shared<AESDK_OpenGL_EffectCommonData>();
    // Counts taken after the fixture's set-up: a failed open must bring each back to exactly this
    // value, undoing whatever it made before the failing step.
    const std::size_t windows = kavel_platform::LiveWindowCount();
    const std::size_t classes = kavel_platform::RegisteredClassCount();
    const std::size_t contexts = kavel_platform::LiveContextCount();

    SavedWglContext saved;
    kavel_platform::FailNext(step.fault);
    try {
        // Render rows share with the fixture's common, and common rows have no share source.
        OpenContext(*target, step.renderData ? common.get() : nullptr);
        ADD_FAILURE() << "opened although " << step.label << " failed";
    } catch (const AESDK_OpenGL_Fault& fault) {
        EXPECT_EQ(fault.code, 1);
    }
    // A failed open leaves the target as if never opened, with null handles and an empty class
    // name, and the same object is then opened again below.
    EXPECT_EQ(target->window, nullptr);
    EXPECT_EQ(target->dc, nullptr);
    EXPECT_EQ(target->context, nullptr);
    EXPECT_EQ(target->windowClassName, "");
    EXPECT_EQ(kavel_platform::LiveWindowCount(), windows);
    EXPECT_EQ(kavel_platform::RegisteredClassCount(), classes);
    EXPECT_EQ(kavel_platform::LiveContextCount(), contexts);

    // Opened afresh once the step works again.
    OpenContext(*target, step.renderData ? common.get() : nullptr);
    EXPECT_NE(target->context, nullptr);
}

// Ten rows, one per step. The label is also the test name, so labels must be unique and valid
// gtest names. MakeCurrent appears twice, once for each kind of data.
INSTANTIATE_TEST_SUITE_P(
    EachStep, FailedOpenTest,
    ::testing::Values(FailingStep{"RenderRegisterClass", Fault::RegisterClass, true},
                      FailingStep{"RenderCreateWindow", Fault::CreateWindow, true},
                      FailingStep{"CommonChoosePixelFormat", Fault::ChoosePixelFormat, false},
                      FailingStep{"RenderSetPixelFormat", Fault::SetPixelFormat, true},
                      FailingStep{"CommonCreateContext", Fault::CreateContext, false},
                      FailingStep{"CommonMakeCurrent", Fault::MakeCurrent, false},
                      FailingStep{"CommonGetProcAddress", Fault::GetProcAddress, false},
                      FailingStep{"RenderCreateContextAttribs", Fault::CreateContextAttribs, true},
                      FailingStep{"RenderMakeCurrent", Fault::MakeCurrent, true},
                      FailingStep{"RenderShareLists", Fault::ShareLists, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The three situations a command can meet on entry.
TEST(SavedWglContext, NothingCurrentOnEntryLeavesNothingCurrent) {
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    {
        // Run without a fixture, so nothing is current on entry.
        SavedWglContext saved;
        OpenContext(*common, nullptr);
        EXPECT_EQ(wglGetCurrentContext(), common->context);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
}

TEST(SavedWglContext, HostContextIsCurrentAgainAfterwards) {
    // A context is current before the command starts, as a host's would be.
    kavel_test::ScopedGlContext host;
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    {
        SavedWglContext saved;
        OpenContext(*common, nullptr);
        EXPECT_EQ(wglGetCurrentContext(), common->context);
    }
    EXPECT_EQ(wglGetCurrentContext(), host.context());
    EXPECT_EQ(wglGetCurrentDC(), host.dc());
}

TEST(SavedWglContext, HostContextIsCurrentAgainWhenAnExceptionLeaves) {
    kavel_test::ScopedGlContext host;
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    try {
        SavedWglContext saved;
        OpenContext(*common, nullptr);
        // Leaving by an exception after OpenContext leaves only the saver's destructor to put the
        // host context back.
        throw 7;
    } catch (int) {
    }
    EXPECT_EQ(wglGetCurrentContext(), host.context());
}

TEST(SavedWglContext, OwnContextStillCurrentIsNotSwitched) {
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    SavedWglContext outer;
    OpenContext(*common, nullptr);
    {
        // The inner saver is made while common's context is current, and the checks below expect
        // that context to still be current after it ends.
        SavedWglContext saved;
        // Any make-current now would fail and leave nothing current.
        kavel_platform::FailAlways(Fault::MakeCurrent);
    }
    // No fixture clears faults here, so the test clears its own FailAlways before checking.
    kavel_platform::ClearFaults();
    EXPECT_EQ(wglGetCurrentContext(), common->context);
}

TEST(RenderDataDestruction, NeverOpenedDataReleasesNothing) {
    const std::size_t windows = kavel_platform::LiveWindowCount();
    const std::size_t classes = kavel_platform::RegisteredClassCount();
    const std::size_t contexts = kavel_platform::LiveContextCount();
    { auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>(); }
    EXPECT_EQ(kavel_platform::LiveWindowCount(), windows);
    EXPECT_EQ(kavel_platform::RegisteredClassCount(), classes);
    EXPECT_EQ(kavel_platform::LiveContextCount(), contexts);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

TEST(RenderDataDestruction, DeletesItsObjectsInItsOwnContextWhateverIsCurrent) {
    kavel_test::ScopedGlContext host;
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glBindTexture(GL_TEXTURE_2D, hostTexture);

    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    {
        SavedWglContext saved;
        OpenContext(*common, nullptr);
        const std::size_t contexts = kavel_platform::LiveContextCount();
        OpenContext(*render, common.get());
        ASSERT_TRUE(kavel_gl_test::DrawAndCheck(*render, kavel_gl_test::ColourFor(3)));
        // The names are copied before the reset, because the data goes with it.
        const GLuint texture = render->outputTexture;
        const GLuint program = render->outputProgram;

        host.MakeCurrent();  // the host's context is current when the data goes
        render.reset();
        // Only the render context is deleted, so the count matches the value taken after the
        // common was opened.
        EXPECT_EQ(kavel_platform::LiveContextCount(), contexts);

        // Checked in the common's context, which shared objects with the deleted one, so surviving
        // names would still show as texture and program there.
        common->MakeRenderContextCurrent();
        EXPECT_EQ(glIsTexture(texture), GL_FALSE);
        EXPECT_EQ(glIsProgram(program), GL_FALSE);
    }
    // The host's own texture survives, so the render data did not delete names in the context that
    // happened to be current.
    host.MakeCurrent();
    EXPECT_EQ(glIsTexture(hostTexture), GL_TRUE);
    glDeleteTextures(1, &hostTexture);
}

TEST(RenderDataDestruction, OnItsOwnThreadAlsoDestroysTheWindowAndItsClass) {
    SavedWglContext saved;
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    OpenContext(*common, nullptr);
    const std::string className = common->windowClassName;
    const HWND window = common->window;
    // Dropping the only reference on the thread that opened it destroys its window and unregisters
    // its class.
    common.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(kavel_platform::IsClassRegistered(className.c_str()));
}

TEST(RenderDataDestruction, OnAnotherThreadLeavesTheWindowToItsThread) {
    std::shared_ptr<AESDK_OpenGL_EffectCommonData> common;
    std::string className;
    HWND window = nullptr;
    std::barrier opened(2);
    std::barrier released(2);
    std::thread owner([&] {
        SavedWglContext saved;
        common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
        OpenContext(*common, nullptr);
        className = common->windowClassName;
        window = common->window;
        // The owner makes nothing current, so the context is not current on any thread when the
        // main thread drops the data.
        wglMakeCurrent(nullptr, nullptr);
        opened.arrive_and_wait();
        released.arrive_and_wait();
    });
    opened.arrive_and_wait();
    const std::size_t contexts = kavel_platform::LiveContextCount();
    // Reset on the main thread: the context is deleted, one fewer live, but the window and class
    // stay because they belong to the owner thread.
    common.reset();
    EXPECT_EQ(kavel_platform::LiveContextCount(), contexts - 1);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(kavel_platform::IsClassRegistered(className.c_str()));
    released.arrive_and_wait();
    owner.join();
    // After the owner thread ends, its window is gone.
    EXPECT_FALSE(IsWindow(window));
}

// Splits captured output on newlines. An empty line gives an empty string, and the block checks
// below depend on that.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// True only for digits, one dot, then digits, such as 3.3. "3", "3." and ".3" fail, and "4.5.1"
// fails because the part after the first dot holds a dot.
bool IsMajorDotMinor(const std::string& text) {
    const auto dot = text.find('.');
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    return dot != std::string::npos && digits(text.substr(0, dot)) && digits(text.substr(dot + 1));
}

TEST(PrintGLInfo, WritesTheDiagnosticLinesOncePerOpenedContext) {
    auto common = std::make_shared<AESDK_OpenGL_EffectCommonData>();
    auto render = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    ::testing::internal::CaptureStdout();
    {
        SavedWglContext saved;
        OpenContext(*common, nullptr);
        OpenContext(*render, common.get());
        render->MakeRenderContextCurrent();
    }
    const std::vector<std::string> lines = LinesOf(::testing::internal::GetCapturedStdout());
    const std::string revision =
        "OpenGL Revision: " + std::to_string(glbinding::Meta::glRevision()) + " (gl.xml)";
    // Two opened contexts give two blocks of six lines; making the render context current again
    // prints nothing more.
    ASSERT_EQ(lines.size(), 12u);
    for (std::size_t block = 0; block < 12; block += 6) {
        EXPECT_EQ(lines[block], "");
        // The version label with its padding is 17 characters, and the rest must be major.minor.
        EXPECT_EQ(lines[block + 1].substr(0, 17), "OpenGL Version:  ");
        EXPECT_TRUE(IsMajorDotMinor(lines[block + 1].substr(17))) << lines[block + 1];
        EXPECT_EQ(lines[block + 2], "OpenGL Vendor:   Mesa/X.org");
        EXPECT_EQ(lines[block + 3].substr(0, 26), "OpenGL Renderer: llvmpipe ");
        EXPECT_EQ(lines[block + 4], revision);
        EXPECT_EQ(lines[block + 5], "");
    }
}

}  // namespace
