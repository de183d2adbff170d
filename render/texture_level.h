// Texture storage that the context may fail to make. It reports that only through its error
// state (a side beyond GL_MAX_TEXTURE_SIZE, no memory): the texture is left without the level,
// and a sampler then reads zeros.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>

namespace AESDK_OpenGL {

// The fault thrown for a texture whose storage the context could not make.
inline constexpr std::int32_t TextureStorageFault = 7;

// Gives the texture bound to GL_TEXTURE_2D a level 0 of width x height in internalFormat,
// without data (format and type describe the absent data), and answers whether the context made
// it.
bool AllocateBoundTextureLevel(gl::GLenum internalFormat, std::int32_t width, std::int32_t height,
                               gl::GLenum format, gl::GLenum type);

}  // namespace AESDK_OpenGL
