// The process's one EGL display (Mesa's surfaceless platform, no window system).
#pragma once

#include <EGL/egl.h>

namespace kavel_platform {

// Initialised on first use and never terminated: eglTerminate is not reference-counted and would
// break every other context of the process. EGL_NO_DISPLAY when EGL cannot be initialised.
EGLDisplay Display();

// Binds the desktop OpenGL API on the calling thread (EGL binds per thread and defaults to
// OpenGL ES); true when bound.
bool BindOpenGlApi();

}  // namespace kavel_platform
