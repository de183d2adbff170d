/*
 * Creates an OpenGL 3.3 context the way WGL requires. It registers a uniquely named window class,
 * creates a tiny window and sets a pixel format on its device context. A legacy context is then
 * made current only to look up wglCreateContextAttribsARB, and the 3.3 context replaces it. Every
 * failure goes through one path that deletes the legacy context, frees whichever members are set
 * and throws. The constructor ends by binding glbinding to the new context, and MakeCurrent
 * rebinds it after another context has been current on the thread.
 */
#include "tests/support/test_gl_context.h"

#include <glbinding/Binding.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/gl_binding_context.h"
#include "platform/wglext.h"

namespace kavel_test {

namespace {

// Numbers class names so that each instance registers its own class, even when instances are made
// on different threads.
std::atomic<int> nextClassNumber{0};

template <typename Function>
Function ProcAs(PROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace

ScopedGlContext::ScopedGlContext() {
    std::snprintf(className_, sizeof className_, "KavelTestGlContext%d", nextClassNumber++);
    HGLRC legacy = nullptr;
    // Release does not know about the legacy context, so fail deletes it before Release frees
    // whichever members are set.
    const auto fail = [&](const char* step) {
        if (legacy != nullptr) {
            wglDeleteContext(legacy);
        }
        Release();
        throw std::runtime_error(std::string("test GL context: ") + step + " failed");
    };

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className_;
    if (RegisterClassExA(&windowClass) == 0) {
        // Cleared so that Release does not unregister a class this call never registered.
        className_[0] = '\0';
        fail("RegisterClassExA");
    }
    window_ =
        CreateWindowExA(0, className_, "test", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    if (window_ == nullptr) {
        fail("CreateWindowExA");
    }
    dc_ = GetDC(window_);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    // The pixel format must be set before any context is created on the dc, and a window's format
    // can be set only once.
    const int format = ChoosePixelFormat(dc_, &descriptor);
    if (format == 0 || !SetPixelFormat(dc_, format, &descriptor)) {
        fail("pixel format");
    }
    legacy = wglCreateContext(dc_);
    if (legacy == nullptr || !wglMakeCurrent(dc_, legacy)) {
        fail("legacy context");
    }
    // wglGetProcAddress answers only while a context is current, which is why the legacy context
    // is made current first.
    auto createContextAttribs =
        ProcAs<PFNWGLCREATECONTEXTATTRIBSARBPROC>(wglGetProcAddress("wglCreateContextAttribsARB"));
    if (createContextAttribs == nullptr) {
        fail("wglGetProcAddress(wglCreateContextAttribsARB)");
    }
    // Requests version 3.3; the list ends with 0.
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                              0};
    context_ = createContextAttribs(dc_, nullptr, attributes);
    if (context_ == nullptr) {
        fail("wglCreateContextAttribsARB");
    }
    // After this point legacy is null, so a later fail has no legacy context to delete.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    legacy = nullptr;
    if (!wglMakeCurrent(dc_, context_)) {
        fail("wglMakeCurrent");
    }
    // This must follow wglMakeCurrent, because the handle is that of the context current at this
    // point.
    const glbinding::ContextHandle handle = CurrentGlBindingContext();
    glbinding::Binding::initialize(handle, true, false);
    glbinding::Binding::useContext(handle);
}

ScopedGlContext::~ScopedGlContext() {
    Release();
}

void ScopedGlContext::MakeCurrent() const {
    if (!wglMakeCurrent(dc_, context_)) {
        throw std::runtime_error("test GL context: wglMakeCurrent failed");
    }
    // Switches glbinding to this context's functions after another context was current.
    glbinding::Binding::useContext(CurrentGlBindingContext());
}

// Frees in the reverse order of creation and resets each member after freeing it, so a second call
// frees nothing twice.
void ScopedGlContext::Release() {
    if (context_ != nullptr) {
        // Unbinds only when this context is current on the calling thread.
        if (wglGetCurrentContext() == context_) {
            wglMakeCurrent(nullptr, nullptr);
        }
        wglDeleteContext(context_);
        context_ = nullptr;
    }
    if (dc_ != nullptr) {
        ReleaseDC(window_, dc_);
        dc_ = nullptr;
    }
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (className_[0] != '\0') {
        UnregisterClassA(className_, nullptr);
        className_[0] = '\0';
    }
}

}  // namespace kavel_test
