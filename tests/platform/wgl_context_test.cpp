/*
 * Exercises the WGL layer as the platform implements it: legacy and versioned context creation,
 * the pixel-format requirement, per-thread current contexts, procedure lookup, the extension
 * string, object sharing, and one-shot faults armed with kavel_platform::FailNext. The WglTest
 * fixture gives each test a uniquely named class, a hidden window, a device context with an OpenGL
 * pixel format and a legacy context. It loads the two extension entry points while that context is
 * current, then leaves nothing current. kavel_platform queries such as IsCurrentOnAnyThread,
 * ShareObjects and IsContext inspect platform state that the public calls do not expose. TearDown
 * disarms any unused fault and releases everything in reverse order.
 */
#include <glbinding/Binding.h>
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "platform/gl_binding_context.h"
#include "platform/platform_faults.h"
#include "platform/platform_state.h"
#include "platform/wglext.h"
#include "platform/windows.h"

using namespace gl33core;
using kavel_platform::Fault;

namespace {

// Converts the generic result of wglGetProcAddress to the typed entry point the caller names. The
// result is null when the name is unknown or no context is current.
template <typename Function>
Function Load(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// Points glbinding at the context current on this thread. Tests call it right after wglMakeCurrent
// and before any gl call.
void UseBinding() {
    glbinding::Binding::initialize(CurrentGlBindingContext(), true, false);
    glbinding::Binding::useContext(CurrentGlBindingContext());
}

// Reads the profile bits of the current context; the value stays 0 if the query writes nothing.
GLint Profile() {
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    return profile;
}

// A hidden window whose device context has the pixel format set, and a legacy context on it
// through which the extension entry points are loaded. Nothing is current between tests.
class WglTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture's address makes the class name unique, so two fixtures alive at the same
        // time never register the same name.
        className = "WglTest" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = className.c_str();
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs on whatever was
        // created.
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
        window = CreateWindowExA(0, className.c_str(), "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                                 nullptr);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR descriptor{};
        descriptor.nSize = sizeof descriptor;
        descriptor.nVersion = 1;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        descriptor.iPixelType = PFD_TYPE_RGBA;
        // A context can only be created on a device context that has a pixel format (see
        // ContextsNeedADeviceContextWithAPixelFormat). The format must ask for OpenGL support, or
        // ChoosePixelFormat finds none.
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &descriptor), &descriptor));
        legacy = wglCreateContext(dc);
        ASSERT_NE(legacy, nullptr);
        // Extension entry points resolve only while a context is current, which is why the legacy
        // context is made current before the lookups.
        ASSERT_TRUE(wglMakeCurrent(dc, legacy));
        getExtensions = Load<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
        createContextAttribs =
            Load<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
        ASSERT_NE(getExtensions, nullptr);
        ASSERT_NE(createContextAttribs, nullptr);
        // Released again so every test begins with nothing current on its thread.
        wglMakeCurrent(nullptr, nullptr);
    }
    void TearDown() override {
        // A fault a test armed but never triggered would otherwise fail the next test's first
        // matching call.
        kavel_platform::ClearFaults();
        wglMakeCurrent(nullptr, nullptr);
        // The order matters: the context goes before its device context, and the window before its
        // class, since a class with live windows cannot be unregistered.
        wglDeleteContext(legacy);
        ReleaseDC(window, dc);
        DestroyWindow(window);
        UnregisterClassA(className.c_str(), nullptr);
    }

    // Asks for version 3.3 with no profile attribute, which yields a core context (see
    // VersionedContextsFollowTheAttributes). The attribute list ends with 0. A non-null share puts
    // the new context in that context's object group.
    HGLRC Create33(HGLRC share = nullptr) {
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3, 0};
        return createContextAttribs(dc, share, attributes);
    }

    std::string className;
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC legacy = nullptr;
    PFNWGLGETEXTENSIONSSTRINGARBPROC getExtensions = nullptr;
    PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
};

TEST_F(WglTest, LegacyContextIsACompatibilityContext) {
    ASSERT_TRUE(wglMakeCurrent(dc, legacy));
    UseBinding();
    EXPECT_EQ(Profile(), static_cast<GLint>(GL_CONTEXT_COMPATIBILITY_PROFILE_BIT));
}

TEST_F(WglTest, ContextsNeedADeviceContextWithAPixelFormat) {
    // A second window of the same class whose device context never gets a pixel format.
    HWND bare = CreateWindowExA(0, className.c_str(), "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                                nullptr);
    HDC bareDc = GetDC(bare);
    EXPECT_EQ(wglCreateContext(bareDc), nullptr);
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, 0};
    EXPECT_EQ(createContextAttribs(bareDc, nullptr, attributes), nullptr);
    EXPECT_FALSE(wglMakeCurrent(bareDc, legacy));
    // Only the error from the last failing call, wglMakeCurrent, is checked.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PIXEL_FORMAT));
    DestroyWindow(bare);
}

TEST_F(WglTest, VersionedContextsFollowTheAttributes) {
    HGLRC core = Create33();
    const int compatibilityAttributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                           3,
                                           WGL_CONTEXT_MINOR_VERSION_ARB,
                                           3,
                                           WGL_CONTEXT_PROFILE_MASK_ARB,
                                           WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                           0};
    HGLRC compatibility = createContextAttribs(dc, nullptr, compatibilityAttributes);
    ASSERT_NE(core, nullptr);
    ASSERT_NE(compatibility, nullptr);

    ASSERT_TRUE(wglMakeCurrent(dc, core));
    UseBinding();
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Folds the version into one number, so 4.6 becomes 46; this works while the minor version
    // stays below 10.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_EQ(Profile(), static_cast<GLint>(GL_CONTEXT_CORE_PROFILE_BIT));
    ASSERT_TRUE(wglMakeCurrent(dc, compatibility));
    EXPECT_EQ(Profile(), static_cast<GLint>(GL_CONTEXT_COMPATIBILITY_PROFILE_BIT));

    // An attribute name the layer does not recognise makes creation fail with
    // ERROR_INVALID_PARAMETER.
    const int unknown[] = {0x1234, 1, 0};
    EXPECT_EQ(createContextAttribs(dc, nullptr, unknown), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A mask of 3 sets both the core and the compatibility bits at once, which is refused as an
    // invalid profile.
    const int badProfile[] = {WGL_CONTEXT_PROFILE_MASK_ARB, 3, 0};
    EXPECT_EQ(createContextAttribs(dc, nullptr, badProfile), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PROFILE_ARB));
    wglDeleteContext(core);
    wglDeleteContext(compatibility);
}

TEST_F(WglTest, CurrentContextAndDeviceContextArePerThread) {
    ASSERT_TRUE(wglMakeCurrent(dc, legacy));
    EXPECT_EQ(wglGetCurrentContext(), legacy);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    std::thread([&] {
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_EQ(wglGetCurrentDC(), nullptr);
        // Current elsewhere: refused, and this thread is left with nothing current.
        EXPECT_FALSE(wglMakeCurrent(dc, legacy));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
        // Deleting a context that is current on another thread is refused too.
        EXPECT_FALSE(wglDeleteContext(legacy));
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
    }).join();
    // The other thread's failed calls left this thread's current context in place.
    EXPECT_EQ(wglGetCurrentContext(), legacy);
}

TEST_F(WglTest, FailedMakeCurrentLeavesNothingCurrent) {
    ASSERT_TRUE(wglMakeCurrent(dc, legacy));
    // FailNext arms a single failure for the next call of that kind.
    kavel_platform::FailNext(Fault::MakeCurrent);
    EXPECT_FALSE(wglMakeCurrent(dc, legacy));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The failure also released the context that was current before, so it is current nowhere.
    EXPECT_FALSE(kavel_platform::IsCurrentOnAnyThread(legacy));
    // A device context handle passed as a context is refused.
    EXPECT_FALSE(wglMakeCurrent(dc, reinterpret_cast<HGLRC>(dc)));  // not a context
}

TEST_F(WglTest, ContextCurrentOnAThreadThatEndsIsFreeAgain) {
    HGLRC context = Create33();
    // The thread exits without releasing the context; its end alone must free the context for
    // other threads.
    std::thread([&] { EXPECT_TRUE(wglMakeCurrent(dc, context)); }).join();
    EXPECT_FALSE(kavel_platform::IsCurrentOnAnyThread(context));
    EXPECT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(wglDeleteContext(context));  // current here: released, then deleted
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // After deletion the handle no longer names a context.
    EXPECT_FALSE(kavel_platform::IsContext(context));
}

TEST_F(WglTest, ProcAddressesNeedACurrentContext) {
    // Nothing is current here after SetUp, so even a known name resolves to null.
    EXPECT_EQ(wglGetProcAddress("wglCreateContextAttribsARB"), nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, legacy));
    EXPECT_NE(wglGetProcAddress("wglCreateContextAttribsARB"), nullptr);
    EXPECT_EQ(wglGetProcAddress("wglNoSuchFunction"), nullptr);
    EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

TEST_F(WglTest, ExtensionStringNamesCreateContextUnlessMadeToFail) {
    // The entry point loaded in SetUp still works with nothing current. The armed fault drops the
    // name from the next string only, and the third call shows it again.
    EXPECT_NE(std::strstr(getExtensions(dc), "WGL_ARB_create_context"), nullptr);
    kavel_platform::FailNext(Fault::ExtensionsWithoutCreateContext);
    EXPECT_EQ(std::strstr(getExtensions(dc), "WGL_ARB_create_context"), nullptr);
    EXPECT_NE(std::strstr(getExtensions(dc), "WGL_ARB_create_context"), nullptr);
}

TEST_F(WglTest, ContextsCreatedWithAShareContextShareObjects) {
    HGLRC first = Create33();
    HGLRC second = Create33(first);
    HGLRC apart = Create33();
    // second was created sharing first's objects; apart was created without a share context.
    EXPECT_TRUE(kavel_platform::ShareObjects(first, second));
    EXPECT_FALSE(kavel_platform::ShareObjects(first, apart));
    wglDeleteContext(first);
    wglDeleteContext(second);
    wglDeleteContext(apart);
}

// The target is re-created in the source's share group under the same handle, and stays
// current if it was.
TEST_F(WglTest, ShareListsJoinsTheTargetToTheSourcesObjects) {
    ASSERT_TRUE(wglMakeCurrent(dc, legacy));
    UseBinding();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Binding is what turns a generated name into a texture object. Without it, glIsTexture would
    // be false even in the legacy context.
    glBindTexture(GL_TEXTURE_2D, texture);

    HGLRC target = Create33();
    ASSERT_TRUE(wglMakeCurrent(dc, target));
    // The target context does not see the legacy context's texture until the lists are shared.
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
    EXPECT_TRUE(wglShareLists(legacy, target));
    EXPECT_EQ(wglGetCurrentContext(), target);
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    // Joining the legacy context's objects does not change the target's own profile.
    EXPECT_EQ(Profile(), static_cast<GLint>(GL_CONTEXT_CORE_PROFILE_BIT));
    EXPECT_TRUE(kavel_platform::ShareObjects(legacy, target));
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(target);
}

TEST_F(WglTest, ShareListsRefusesATargetCurrentOnAnotherThread) {
    HGLRC target = Create33();
    // The outer thread holds target current while an inner thread tries to share into it and gets
    // ERROR_BUSY. The outer thread then releases target before it ends.
    std::thread([&] {
        ASSERT_TRUE(wglMakeCurrent(dc, target));
        std::thread([&] {
            EXPECT_FALSE(wglShareLists(legacy, target));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
        }).join();
        wglMakeCurrent(nullptr, nullptr);
    }).join();
    // The refused call left the two contexts apart.
    EXPECT_FALSE(kavel_platform::ShareObjects(legacy, target));
    // A window handle is not a context and is refused.
    EXPECT_FALSE(wglShareLists(legacy, reinterpret_cast<HGLRC>(window)));
    wglDeleteContext(target);
}

// One parameter: the label names the test instance, and fault is the step to arm.
struct StepFault {
    const char* label;
    Fault fault;
};

// gtest finds this through argument-dependent lookup, so failure messages show the label instead
// of the struct's bytes.
void PrintTo(const StepFault& step, std::ostream* out) {
    *out << step.label;
}

// Inherits the WglTest fixture, so every parameter gets its own window, device context and legacy
// context.
class WglFaultTest : public WglTest, public ::testing::WithParamInterface<StepFault> {};

// Each armed step fails once, then works again.
TEST_P(WglFaultTest, ArmedStepFailsOnce) {
    const Fault fault = GetParam().fault;
    // Performs one call of the armed kind, undoes whatever it made, and reports whether the call
    // succeeded. It runs twice: once with the fault armed, once without.
    const auto step = [&]() -> bool {
        switch (fault) {
            case Fault::CreateContext: {
                HGLRC context = wglCreateContext(dc);
                wglDeleteContext(context);
                return context != nullptr;
            }
            case Fault::CreateContextAttribs: {
                HGLRC context = Create33();
                wglDeleteContext(context);
                return context != nullptr;
            }
            case Fault::MakeCurrent: {
                const bool made = wglMakeCurrent(dc, legacy);
                // Releasing afterwards lets the second run start from the same state as the first.
                wglMakeCurrent(nullptr, nullptr);
                return made;
            }
            case Fault::ShareLists: {
                HGLRC context = Create33();
                const bool shared = wglShareLists(legacy, context);
                wglDeleteContext(context);
                return shared;
            }
            case Fault::GetProcAddress: {
                // Lookup needs a current context, so the legacy context is made current around it.
                wglMakeCurrent(dc, legacy);
                const bool found = wglGetProcAddress("wglGetExtensionsStringARB") != nullptr;
                wglMakeCurrent(nullptr, nullptr);
                return found;
            }
            // A fault with no case here makes the second run return false too, so the test fails.
            default:
                return false;
        }
    };
    kavel_platform::FailNext(fault);
    EXPECT_FALSE(step());
    EXPECT_TRUE(step());
}

// The name generator takes each label, giving instances such as
// EachStep/WglFaultTest.ArmedStepFailsOnce/MakeCurrent.
INSTANTIATE_TEST_SUITE_P(EachStep, WglFaultTest,
                         ::testing::Values(StepFault{"CreateContext", Fault::CreateContext},
                                           StepFault{"CreateContextAttribs",
                                                     Fault::CreateContextAttribs},
                                           StepFault{"MakeCurrent", Fault::MakeCurrent},
                                           StepFault{"ShareLists", Fault::ShareLists},
                                           StepFault{"GetProcAddress", Fault::GetProcAddress}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
