/*
 * Opens one EGL display on Mesa's surfaceless platform and checks that it can create contexts with
 * no config and no surface. It also binds desktop OpenGL on each thread that asks. Display() keeps
 * OpenDisplay's result in a function-local static, so a failed open stays EGL_NO_DISPLAY for the
 * rest of the process.
 */
#include "platform/egl_display.h"

#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace kavel_platform {

namespace {

bool HasExtension(const char* extensions, const char* name) {
    if (extensions == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        // Only whole space-separated names match. Searching "EGL_KHR_create_context" in
        // "EGL_KHR_create_context_no_error" hits a name followed by '_', so the search resumes
        // past that hit.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

EGLDisplay OpenDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Client extensions are queried with EGL_NO_DISPLAY, so no display is tried without the
    // surfaceless platform.
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        return EGL_NO_DISPLAY;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_no_config_context") ||
        !HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(extensions, "EGL_KHR_create_context")) {
        return EGL_NO_DISPLAY;
    }
    return display;
}

}  // namespace

EGLDisplay Display() {
    static const EGLDisplay display = OpenDisplay();
    return display;
}

bool BindOpenGlApi() {
    // Only success is cached; a failed bind is retried on the thread's next call.
    thread_local bool bound = false;
    if (!bound) {
        bound = eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
    }
    return bound;
}

}  // namespace kavel_platform
