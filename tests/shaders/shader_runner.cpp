/*
 * Runs a test's fragment program over a full-viewport quad and reads back the float result; every
 * call needs a current OpenGL context. ShaderRunner links the given fragment source with the
 * module's quad vertex shader, and Set writes uniforms to that program by name. FloatTexture
 * uploads RGBA float texels, and BindTexture records which texture goes on which unit. Render
 * binds those units, draws into a fresh RGBA32F target, returns its pixels and unbinds everything
 * afterwards.
 */
#include "tests/shaders/shader_runner.h"

#include <glbinding/gl/gl.h>

#include <stdexcept>

#include "shaders/shader_sources.h"

using namespace gl;

namespace kavel_test {
namespace {

// Returns the compiled shader. On failure it deletes the shader and throws runtime_error with the
// info log, cut to the length GL reports.
GLuint CompileStage(GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 0) {
        std::string log(8192, '\0');
        GLsizei length = 0;
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &length, log.data());
        glDeleteShader(shader);
        log.resize(static_cast<size_t>(length));
        throw std::runtime_error("shader does not compile:\n" + log);
    }
    return shader;
}

// Deletes the texture and frame buffer of one render when it ends, however it ends.
struct RenderTarget {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    // Restores the default frame buffer before deleting. glDeleteTextures and glDeleteFramebuffers
    // ignore names that are still zero, so a render that throws early also cleans up.
    ~RenderTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
};

}  // namespace

FloatTexture::FloatTexture(int width, int height, const std::vector<Rgba>& texels) {
    // Rejects non-positive sizes and any texel count other than width × height, before any GL
    // object is made.
    if (width <= 0 || height <= 0 || texels.size() != static_cast<size_t>(width * height)) {
        throw std::invalid_argument("texel count does not match the texture size");
    }
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    // texelFetch reads exact texels whatever these filters are set to.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An RGBA float texel is 16 bytes, so every row is already 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

FloatTexture::~FloatTexture() {
    glDeleteTextures(1, &name_);
}

ShaderRunner::ShaderRunner(const std::string& fragment_source) {
    // The vertex stage is compiled first; if the fragment stage fails, the vertex stage is deleted
    // before the exception goes on.
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, quadVertexShader);
    GLuint fragment = 0;
    try {
        fragment = CompileStage(GL_FRAGMENT_SHADER, fragment_source);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    // Attribute locations take effect only at link, so they are bound before it. Render feeds
    // position as attribute 0 and UVs as attribute 1.
    glBindAttribLocation(program_, 0, "Position");
    glBindAttribLocation(program_, 1, "UVs");
    glLinkProgram(program_);
    // A linked program keeps its code, so the stage objects are released at once, whether or not
    // the link worked.
    glDetachShader(program_, vertex);
    glDetachShader(program_, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint status = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status == 0) {
        std::string log(8192, '\0');
        GLsizei length = 0;
        glGetProgramInfoLog(program_, static_cast<GLsizei>(log.size()), &length, log.data());
        // The constructor throws here, so the destructor never runs; the program has to be deleted
        // now.
        glDeleteProgram(program_);
        log.resize(static_cast<size_t>(length));
        throw std::runtime_error("program does not link:\n" + log);
    }
    // These are made only after a successful link; Render refills the buffer on every draw.
    glGenVertexArrays(1, &vertex_array_);
    glGenBuffers(1, &vertex_buffer_);
}

ShaderRunner::~ShaderRunner() {
    glDeleteBuffers(1, &vertex_buffer_);
    glDeleteVertexArrays(1, &vertex_array_);
    glDeleteProgram(program_);
}

bool ShaderRunner::HasUniform(const char* name) const {
    // −1 means the name is absent or not active, as when the compiler drops a uniform that nothing
    // reads.
    return glGetUniformLocation(program_, name) != -1;
}

GLint ShaderRunner::Location(const char* name) const {
    const GLint location = glGetUniformLocation(program_, name);
    if (location == -1) {
        throw std::invalid_argument(std::string("no active uniform ") + name);
    }
    // glUniform writes to the current program, so Location makes program_ current before Set uses
    // the location.
    glUseProgram(program_);
    return location;
}

void ShaderRunner::Set(const char* name, int value) {
    glUniform1i(Location(name), value);
}

void ShaderRunner::Set(const char* name, float value) {
    glUniform1f(Location(name), value);
}

void ShaderRunner::Set(const char* name, float x, float y) {
    glUniform2f(Location(name), x, y);
}

void ShaderRunner::BindTexture(int unit, const FloatTexture* texture) {
    // Only records the name; Render does the binding. nullptr stores 0, which leaves the unit
    // empty.
    bound_textures_.at(static_cast<size_t>(unit)) = texture != nullptr ? texture->name() : 0;
}

FloatImage ShaderRunner::Render(int width, int height, UvRect uvs) {
    // target's destructor removes the texture and frame buffer on return or on any throw below.
    RenderTarget target;
    glGenTextures(1, &target.texture);
    glBindTexture(GL_TEXTURE_2D, target.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("float render target is incomplete");
    }

    glUseProgram(program_);
    // Clip-space corners, so the model-view-projection is the identity.
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // If the program has no active ModelviewProjection, the location is −1 and GL ignores the
    // call.
    glUniformMatrix4fv(glGetUniformLocation(program_, "ModelviewProjection"), 1, GL_FALSE,
                       kIdentity);
    const float u0 = uvs.x;
    const float u1 = uvs.x + uvs.width;
    const float v0 = uvs.y;
    const float v1 = uvs.y + uvs.height;
    // Four vertices of x, y, z, u, v in triangle-strip order: bottom-left, bottom-right, top-left,
    // top-right. With uvs 0, 0, 1, 1 the corners get UVs 0 and 1.
    const float quad[20] = {-1, -1, 0, u0, v0, 1, -1, 0, u1, v0, -1, 1, 0, u0, v1, 1, 1, 0, u1, v1};
    for (size_t unit = 0; unit < bound_textures_.size(); ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
        glBindTexture(GL_TEXTURE_2D, bound_textures_[unit]);
    }
    glViewport(0, 0, width, height);
    // With blending off and a zero clear, each pixel holds exactly what the shader wrote.
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindVertexArray(vertex_array_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);

    FloatImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width * height));
    // Row 0 of pixels is the bottom row of the render, because glReadPixels reads from the
    // lower-left corner.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, image.pixels.data());

    // Every unit is cleared and the program released, so the next render starts with no bindings.
    for (size_t unit = 0; unit < bound_textures_.size(); ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    // glGetError reports a recorded error, which may come from any GL call since the last check,
    // not only from this render.
    if (glGetError() != GL_NO_ERROR) {
        throw std::runtime_error("GL error during the test render");
    }
    return image;
}

}  // namespace kavel_test
