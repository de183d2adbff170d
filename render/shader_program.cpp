/*
 * Compiles a vertex and a fragment stage, binds attribute locations and links them into a program.
 * Each shader and the program sit in a GlName, so a throw at any step deletes whatever was already
 * created. On success the shaders are detached and the program is released to the caller. When
 * their wrappers then delete the shaders, they are freed, because they are no longer attached.
 */
#include "render/shader_program.h"

#include <glbinding/gl33core/gl.h>

#include <array>

#include "gl/gl_base.h"

using namespace gl33core;

namespace {

constexpr GLsizei InfoLogSize = 4096;
constexpr std::int32_t ProgramFault = 6;

// Deletes a shader or program unless released; keeps every failure path free of leaks.
template <void (*Delete)(GLuint)>
class GlName {
  public:
    explicit GlName(GLuint name) : name_(name) {}
    ~GlName() {
        if (name_ != 0) {
            Delete(name_);
        }
    }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GLuint Get() const { return name_; }
    // After Release the destructor deletes nothing, and ownership passes to the caller.
    GLuint Release() {
        const GLuint name = name_;
        name_ = 0;
        return name;
    }

  private:
    GLuint name_;
};

void DeleteShader(GLuint name) {
    glDeleteShader(name);
}
void DeleteProgram(GLuint name) {
    glDeleteProgram(name);
}
using ShaderName = GlName<DeleteShader>;
using ProgramName = GlName<DeleteProgram>;

const char* AttribName(AttribKind kind) {
    switch (kind) {
        case AttribKind::Position:
            return "Position";
        case AttribKind::UVs:
            return "UVs";
    }
    // Reached only for a value outside the enum; BuildShaderProgram skips such kinds.
    return nullptr;
}

GLuint CompileStage(GLenum stage, const char* source) {
    ShaderName shader(glCreateShader(stage));
    glShaderSource(shader.Get(), 1, &source, nullptr);
    glCompileShader(shader.Get());
    GLint status = 0;
    glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &status);
    if (status == 0) {
        // Fetched as the driver expects to be asked; nothing shows it.
        std::array<char, InfoLogSize> log{};
        glGetShaderInfoLog(shader.Get(), InfoLogSize, nullptr, log.data());
        throw AESDK_OpenGL::AESDK_OpenGL_Fault(ProgramFault);
    }
    return shader.Release();
}

}  // namespace

GLuint BuildShaderProgram(const char* vertexSource, const char* fragmentSource,
                          std::initializer_list<AttribKind> kinds) {
    // If the fragment stage then fails, this wrapper deletes the compiled vertex shader as the
    // exception leaves.
    ShaderName vertex(CompileStage(GL_VERTEX_SHADER, vertexSource));
    ShaderName fragment(CompileStage(GL_FRAGMENT_SHADER, fragmentSource));
    ProgramName program(glCreateProgram());
    glAttachShader(program.Get(), vertex.Get());
    glAttachShader(program.Get(), fragment.Get());
    for (const AttribKind kind : kinds) {
        if (const char* name = AttribName(kind); name != nullptr) {
            // The location is the enum's own value. It must be set before linking, because
            // glBindAttribLocation takes effect only at link time.
            glBindAttribLocation(program.Get(), static_cast<GLuint>(kind), name);
        }
    }
    glLinkProgram(program.Get());
    GLint status = 0;
    glGetProgramiv(program.Get(), GL_LINK_STATUS, &status);
    if (status == 0) {
        std::array<char, InfoLogSize> log{};
        glGetProgramInfoLog(program.Get(), InfoLogSize, nullptr, log.data());
        throw AESDK_OpenGL::AESDK_OpenGL_Fault(ProgramFault);
    }
    // Detached before the wrappers delete the shaders, so their storage is freed now rather than
    // held by the program.
    glDetachShader(program.Get(), vertex.Get());
    glDetachShader(program.Get(), fragment.Get());
    return program.Release();
}
