/*
 * Restores, at scope end, the WGL context and DC that were current on the calling thread at
 * construction; makes no call when they are unchanged.
 */
#include "gl/gl_base.h"

namespace AESDK_OpenGL {

SavedWglContext::SavedWglContext() {
    savedContext = wglGetCurrentContext();
    savedDc = wglGetCurrentDC();
}

SavedWglContext::~SavedWglContext() {
    if (wglGetCurrentContext() == savedContext && wglGetCurrentDC() == savedDc) {
        return;
    }
    wglMakeCurrent(savedDc, savedContext);
}

}  // namespace AESDK_OpenGL
