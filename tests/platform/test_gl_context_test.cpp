/*
 * Checks kavel_test::ScopedGlContext. On the calling thread it must make a core-profile context of
 * version 3.3 or later current, together with its own device context. When it goes out of scope,
 * nothing is current and the platform's counts of live windows, registered classes and live
 * contexts are back where they were. The last test runs four threads at once, each with its own
 * scoped context drawing into its own framebuffer, to show that contexts on different threads do
 * not disturb one another.
 */
#include "tests/support/test_gl_context.h"

#include <glbinding/ContextInfo.h>
#include <glbinding/Version.h>
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

#include "platform/platform_state.h"

using namespace gl33core;

namespace {

TEST(ScopedGlContext, GivesACurrentCoreContextOfAtLeast33) {
    kavel_test::ScopedGlContext context;
    EXPECT_EQ(wglGetCurrentContext(), context.context());
    EXPECT_EQ(wglGetCurrentDC(), context.dc());
    EXPECT_GE(glbinding::ContextInfo::version(), glbinding::Version(3, 3));
    GLint profile = 0;
    // The profile mask is what tells a core context from a compatibility one; a version number
    // alone does not.
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_EQ(profile, static_cast<GLint>(GL_CONTEXT_CORE_PROFILE_BIT));
}

TEST(ScopedGlContext, ReleasesEverythingItMade) {
    // The counts are taken before the scope rather than assumed to be zero, so the test still
    // holds if other tests left resources behind.
    const std::size_t windows = kavel_platform::LiveWindowCount();
    const std::size_t classes = kavel_platform::RegisteredClassCount();
    const std::size_t contexts = kavel_platform::LiveContextCount();
    {
        kavel_test::ScopedGlContext context;
        EXPECT_EQ(kavel_platform::LiveContextCount(), contexts + 1);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(kavel_platform::LiveWindowCount(), windows);
    EXPECT_EQ(kavel_platform::RegisteredClassCount(), classes);
    EXPECT_EQ(kavel_platform::LiveContextCount(), contexts);
}

// Clears a frame buffer object to a colour and reads it back, on one thread.
std::array<GLubyte, 4> ClearAndReadBack(float red) {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A 4x4 RGBA8 texture with no initial data. Once attached as colour attachment 0, it is the
    // target of glClear and the source of glReadPixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(red, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<GLubyte, 4> pixel{};
    // Reads the single pixel at (1, 1) as four bytes in RGBA order.
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // The framebuffer and texture are deleted before returning, so the context owns no objects
    // when its scope ends.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return pixel;
}

TEST(ScopedGlContext, DrawsOnSeveralThreadsAtOnce) {
    std::array<std::array<GLubyte, 4>, 4> pixels{};
    std::array<std::thread, 4> threads;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        // i is captured by value and each thread writes only pixels[i], so no lock is needed. The
        // join below makes the writes visible before they are read.
        threads[i] = std::thread([&pixels, i] {
            kavel_test::ScopedGlContext context;
            pixels[i] = ClearAndReadBack(static_cast<float>(i) / 4.0f);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < threads.size(); ++i) {
        // Red is i/4 rounded to a byte: i = 1 gives 63.75 → 64 and i = 3 gives 191.25 → 191. Blue
        // was cleared to 1.0, so 255.
        EXPECT_EQ(pixels[i][0], std::lrint(static_cast<float>(i) / 4.0f * 255.0f))
            << "thread " << i;
        EXPECT_EQ(pixels[i][2], 255);
    }
}

}  // namespace
