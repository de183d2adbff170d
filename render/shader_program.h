// Building the renderer's shader programs from their GLSL sources.
#pragma once

#include <glbinding/gl/types.h>

#include <cstdint>
#include <initializer_list>

// Vertex attributes the quad drawer feeds, by location.
enum class AttribKind : std::int32_t {
    Position = 0,  // "Position", x, y, z of a quad vertex
    UVs = 1,       // "UVs", its texture coordinate
};

// Compiles both stages, binds each listed attribute to its location (other values bind
// nothing) and links. Returns the program; throws AESDK_OpenGL_Fault 6 when a stage does not
// compile or the program does not link, with nothing left behind.
gl::GLuint BuildShaderProgram(const char* vertexSource, const char* fragmentSource,
                              std::initializer_list<AttribKind> kinds);
