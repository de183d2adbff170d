#include "render/texture_level.h"

#include <glbinding/gl33core/gl.h>

using namespace gl33core;

namespace AESDK_OpenGL {

bool AllocateBoundTextureLevel(GLenum internalFormat, std::int32_t width, std::int32_t height,
                               GLenum format, GLenum type) {
    // Nothing else reads the error state: what is pending belongs to no one. Bounded, since a
    // lost context may answer an error on every call.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format,
                 type, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &madeWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &madeHeight);
    return madeWidth == width && madeHeight == height;
}

}  // namespace AESDK_OpenGL
