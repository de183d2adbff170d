// The WGL extension names the effect loads through wglGetProcAddress. On Windows this is
// <GL/wglext.h>.
#pragma once

#include "platform/windows.h"

// WGL_ARB_create_context
#define WGL_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define WGL_CONTEXT_MINOR_VERSION_ARB 0x2092
// This attribute takes a bitwise OR of the two bits below; for example, 0x0001 | 0x0002 = 0x0003
// requests a debug, forward-compatible context.
#define WGL_CONTEXT_FLAGS_ARB 0x2094
#define WGL_CONTEXT_DEBUG_BIT_ARB 0x0001
#define WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB 0x0002
// This code is reported through GetLastError when the requested version is refused.
#define ERROR_INVALID_VERSION_ARB 0x2095

// WGL_ARB_create_context_profile
#define WGL_CONTEXT_PROFILE_MASK_ARB 0x9126
#define WGL_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#define WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB 0x00000002
#define ERROR_INVALID_PROFILE_ARB 0x2096

// These are the pointer types to cast wglGetProcAddress results to. attribList holds name/value
// pairs ended by 0.
typedef const char*(WINAPI* PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);
typedef HGLRC(WINAPI* PFNWGLCREATECONTEXTATTRIBSARBPROC)(HDC dc, HGLRC shareContext,
                                                         const int* attribList);
