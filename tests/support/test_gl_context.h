// A current OpenGL 3.3 context for a test, made through the platform's WGL calls on a hidden
// window of its own, with the GL binding set up and switched to it. Everything it made is
// released when it goes out of scope; create and destroy it on the same thread.
#pragma once

#include "platform/windows.h"

namespace kavel_test {

class ScopedGlContext {
  public:
    // Throws std::runtime_error naming the step that failed.
    ScopedGlContext();
    ~ScopedGlContext();
    ScopedGlContext(const ScopedGlContext&) = delete;
    ScopedGlContext& operator=(const ScopedGlContext&) = delete;

    // Makes the context current on the calling thread again and switches the binding to it.
    void MakeCurrent() const;

    HWND window() const { return window_; }
    HDC dc() const { return dc_; }
    HGLRC context() const { return context_; }

  private:
    void Release();

    char className_[64] = {};
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

}  // namespace kavel_test
