#include "gl/binding_context.h"

#include <glbinding/Binding.h>

#include "platform/gl_binding_context.h"

namespace AESDK_OpenGL {

void InitializeBindingForCurrentContext() {
    const glbinding::ContextHandle handle = CurrentGlBindingContext();
    glbinding::Binding::initialize(handle, true, false);
    // initialize() leaves the thread's binding untouched for a handle it already knows.
    glbinding::Binding::useContext(handle);
}

void UseCurrentContextInBinding() {
    glbinding::Binding::useContext(CurrentGlBindingContext());
}

}  // namespace AESDK_OpenGL
