// Test control of the platform stand-in: makes chosen Win32/WGL steps fail. Only tests include
// this header; the module never does.
#pragma once

#include "platform/windows.h"

namespace kavel_platform {

enum class Fault {
    RegisterClass,         // RegisterClassExA returns 0
    CreateWindow,          // CreateWindowExA returns null
    ChoosePixelFormat,     // ChoosePixelFormat returns 0
    SetPixelFormat,        // SetPixelFormat returns FALSE
    CreateContext,         // wglCreateContext returns null
    CreateContextAttribs,  // wglCreateContextAttribsARB returns null
    MakeCurrent,           // wglMakeCurrent of a context returns FALSE (releasing is unaffected)
    ShareLists,            // wglShareLists returns FALSE
    GetProcAddress,        // wglGetProcAddress returns null
    ExtensionsWithoutCreateContext,  // wglGetExtensionsStringARB omits WGL_ARB_create_context*
};

// The next `calls` calls of the step, on any thread, fail.
KAVEL_PLATFORM_API void FailNext(Fault fault, int calls = 1);

// Every call of the step fails until ClearFaults.
KAVEL_PLATFORM_API void FailAlways(Fault fault);

KAVEL_PLATFORM_API void ClearFaults();

}  // namespace kavel_platform
