/*
 * Stands in for an effect's render. RenderFrame takes the thread's render data, opens it on its
 * first use and makes its context current. DrawAndCheck then builds the programs, vertex array and
 * a float frame buffer once per data, draws one flat triangle over the whole target and reads
 * every pixel back. ColourFor gives colours whose channels are eighths, so the float read-back can
 * be compared exactly.
 */
#include "tests/gl/test_render.h"

#include <glbinding/gl33core/gl.h>

#include <stdexcept>
#include <vector>

#include "gl/render_contexts.h"

using namespace gl33core;

namespace kavel_gl_test {

namespace {

constexpr GLsizei kSize = 16;

// Needs no vertex data: gl_VertexID 0, 1 and 2 give corners (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the whole clip square.
const char* const kVertexSource = R"(#version 330
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const kFragmentSource = R"(#version 330
uniform vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; }
)";

GLuint CompileShader(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0) {
        throw std::runtime_error("test shader does not compile");
    }
    return shader;
}

void MakeObjects(AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data) {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexSource);
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentSource);
    data.outputProgram = glCreateProgram();
    glAttachShader(data.outputProgram, vertex);
    glAttachShader(data.outputProgram, fragment);
    glLinkProgram(data.outputProgram);
    // Kept as the noise programs are, so that set-down is seen to delete those too.
    data.noiseProgram = glCreateProgram();
    glAttachShader(data.noiseProgram, vertex);
    glAttachShader(data.noiseProgram, fragment);
    glLinkProgram(data.noiseProgram);
    data.noisePrograms.Insert("", data.noiseProgram);
    // Both programs are linked and still have the shaders attached, so deleting here only marks
    // them, and GL frees them with the programs.
    glDeleteShader(vertex);
    glDeleteShader(fragment);

    // Empty, since the vertex shader reads no attributes; a core profile still needs one bound to
    // draw.
    glGenVertexArrays(1, &data.screenQuadVao);

    glGenTextures(1, &data.outputTexture);
    glBindTexture(GL_TEXTURE_2D, data.outputTexture);
    // Float texels, so the read-back holds the exact uniform values rather than 8-bit rounding.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &data.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, data.outputTexture,
                           0);
    data.targetWidth = kSize;
    data.targetHeight = kSize;
}

}  // namespace

bool DrawAndCheck(AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data, const Colour& colour) {
    if (data.outputProgram == 0) {
        MakeObjects(data);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    glViewport(0, 0, kSize, kSize);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(data.outputProgram);
    glUniform4fv(glGetUniformLocation(data.outputProgram, "colour"), 1, colour.data());
    glBindVertexArray(data.screenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Filled with -1 so that a value the read leaves unwritten can't match a colour whose channels
    // are in 0..1.
    std::vector<float> pixels(kSize * kSize * 4, -1.0f);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_FLOAT, pixels.data());
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Pixels come back as interleaved RGBA, so i % 4 is the channel: pixels[6] is the blue of
        // the second pixel, checked against colour[2].
        if (pixels[i] != colour[i % 4]) {
            return false;
        }
    }
    return glGetError() == GL_NO_ERROR;
}

RenderOutcome RenderFrame(const Colour& colour) {
    AESDK_OpenGL::SavedWglContext savedContext;
    RenderOutcome outcome;
    outcome.data = CurrentRenderContext();
    outcome.threadIndex = RenderThreadIndex;
    // Only the first render of this data opens it; opened marks that, so the second of two frames
    // on one thread reports false.
    if (!outcome.data->initialized) {
        AESDK_OpenGL::OpenContext(*outcome.data, CommonData.get());
        outcome.data->initialized = true;
        outcome.opened = true;
    }
    outcome.data->MakeRenderContextCurrent();
    outcome.frameOk = DrawAndCheck(*outcome.data, colour);
    return outcome;
}

Colour ColourFor(int number) {
    return {static_cast<float>(number % 8) / 8.0f, static_cast<float>(number / 8 % 8) / 8.0f, 0.5f,
            1.0f};
}

}  // namespace kavel_gl_test
