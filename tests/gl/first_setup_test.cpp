// What only the first set-up of a process shows: its own executable, so that the window-class
// counter and the WGL entry points start from zero.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gl/gl_base.h"
#include "gl/render_contexts.h"
#include "platform/platform_faults.h"

using AESDK_OpenGL::AESDK_OpenGL_EffectCommonData;
using AESDK_OpenGL::AESDK_OpenGL_Fault;
using kavel_platform::Fault;

namespace {

TEST(FirstSetUpOfTheProcess, CountsClassesFromZeroAndKeepsTheEntryPointFoundEarlier) {
    ASSERT_EQ(AESDK_OpenGL::WindowClassCounter, 0) << "must run in a process of its own";

    std::string className;
    HWND window = AESDK_OpenGL::CreateHiddenWindow("Kavel", className);
    EXPECT_EQ(className, "AESDK_OpenGL_Kavel_Win_Class0");
    DestroyWindow(window);
    UnregisterClassA(className.c_str(), nullptr);

    // No WGL_ARB_create_context on the first set-up: fault 1, and set-up answers 4.
    kavel_platform::FailAlways(Fault::ExtensionsWithoutCreateContext);
    AESDK_OpenGL_EffectCommonData common;
    try {
        AESDK_OpenGL::SavedWglContext saved;
        AESDK_OpenGL::OpenContext(common, nullptr);
        ADD_FAILURE() << "opened without WGL_ARB_create_context";
    } catch (const AESDK_OpenGL_Fault& fault) {
        EXPECT_EQ(fault.code, 1);
    }
    EXPECT_EQ(CreateCommonData(), PF_Err_OUT_OF_MEMORY);
    ASSERT_NE(CommonData, nullptr);
    EXPECT_EQ(CommonData->context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);

    // Once found, the entry point serves a later set-up whose string lacks the extension.
    kavel_platform::ClearFaults();
    EXPECT_EQ(CreateCommonData(), PF_Err_NONE);
    kavel_platform::FailAlways(Fault::ExtensionsWithoutCreateContext);
    EXPECT_EQ(CreateCommonData(), PF_Err_NONE);
    EXPECT_NE(CommonData->context, nullptr);
    kavel_platform::ClearFaults();
    EXPECT_EQ(ReleaseRenderContexts(), PF_Err_NONE);
}

}  // namespace
