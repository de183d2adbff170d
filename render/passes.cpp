#include "render/passes.h"

#include <glbinding/gl33core/gl.h>

#include "render/draw_helpers.h"

using namespace gl33core;

namespace AESDK_OpenGL {
namespace {

void SetModelviewProjection(GLuint program, std::int32_t width, std::int32_t height) {
    const Mat4 m = FrameModelviewProjection(width, height);
    glUniformMatrix4fv(glGetUniformLocation(program, "ModelviewProjection"), 1, GL_FALSE, m.data());
}

void DrawScreenQuad(const AESDK_OpenGL_EffectRenderData& data) {
    glBindVertexArray(data.screenQuadVao);
    DrawQuad(data.screenQuadVbo);
    glBindVertexArray(0);
}

}  // namespace

void DrawTexturePass(AESDK_OpenGL_EffectRenderData& data, std::int32_t width, std::int32_t height,
                     GLuint source, std::int32_t blendMode) {
    SetBlendMode(blendMode);
    glUseProgram(data.blurProgram);
    SetModelviewProjection(data.blurProgram, width, height);
    // One texel of the 2W x 2H source in texture coordinates.
    glUniform2f(glGetUniformLocation(data.blurProgram, "px"), 0.5f / static_cast<float>(width),
                0.5f / static_cast<float>(height));
    BindTextureToSampler(data.blurProgram, source, "inputTexture", 0);
    DrawScreenQuad(data);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

void OutputPass(AESDK_OpenGL_EffectRenderData& data, std::int32_t width, std::int32_t height,
                GLuint source, float multiplier16bit) {
    // The target may be 8 or 16 bits per channel: a dithering driver would move the rounding
    // of the fixed-point pixels away from the float result's.
    glDisable(GL_DITHER);
    // Over the cleared target this leaves exactly the shader's output.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glUseProgram(data.outputProgram);
    SetModelviewProjection(data.outputProgram, width, height);
    glUniform1f(glGetUniformLocation(data.outputProgram, "multiplier16bit"), multiplier16bit);
    BindTextureToSampler(data.outputProgram, source, "inputTexture", 0);
    DrawScreenQuad(data);
}

}  // namespace AESDK_OpenGL
