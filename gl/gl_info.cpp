/*
 * Points the binding at the context current on the calling thread, then prints that context's GL
 * version, vendor and renderer and the binding's registry revision to standard output as one
 * block; a context must already be current.
 */
#include <glbinding/ContextInfo.h>
#include <glbinding/Meta.h>
#include <glbinding/Version.h>
#include <glbinding/gl33core/gl.h>

#include <iostream>
#include <sstream>

#include "gl/binding_context.h"
#include "gl/gl_base.h"

using namespace gl33core;

namespace AESDK_OpenGL {

namespace {

// glGetString can answer null on error, and streaming a null char pointer is undefined, so null
// becomes empty text.
const char* GlString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

void PrintGLInfo() {
    InitializeBindingForCurrentContext();

    // Written at once, so that threads opening contexts together do not interleave their lines.
    std::ostringstream lines;
    lines << '\n'
          << "OpenGL Version:  " << glbinding::ContextInfo::version().toString() << '\n'
          << "OpenGL Vendor:   " << GlString(GL_VENDOR) << '\n'
          << "OpenGL Renderer: " << GlString(GL_RENDERER) << '\n'
          << "OpenGL Revision: " << glbinding::Meta::glRevision() << " (gl.xml)" << '\n'
          << '\n';
    std::cout << lines.str() << std::flush;
}

}  // namespace AESDK_OpenGL
