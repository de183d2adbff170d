/*
 * Small GL helpers shared by the passes: column-major matrix products built on MulMat4Vec4, the
 * frame's projection, binding a texture to a sampler, a triangle-strip quad draw and the blend
 * presets. No function keeps state of its own; each one sets GL state directly.
 */
#include "render/draw_helpers.h"

#include <glbinding/gl33core/gl.h>

#include "render/quad.h"
#include "render/shader_program.h"

using namespace gl33core;

Vec4 MulMat4Vec4(const Mat4& m, const Vec4& v) {
    Vec4 r{};
    for (size_t i = 0; i < 4; ++i) {
        r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    }
    return r;
}

Mat4 MulMat4(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (size_t c = 0; c < 4; ++c) {
        const Vec4 column =
            MulMat4Vec4(a, Vec4{b[4 * c], b[4 * c + 1], b[4 * c + 2], b[4 * c + 3]});
        for (size_t i = 0; i < 4; ++i) {
            r[4 * c + i] = column[i];
        }
    }
    return r;
}

Mat4 FrameModelviewProjection(std::int32_t width, std::int32_t height) {
    // The last column holds the translation, and the scale is applied first. With W = 1920, sx =
    // 2/1920, so x = 0 maps to -1, x = 960 to 0 and x = 1920 to 1.
    const Mat4 translate{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    const float sx = 2.0f / static_cast<float>(width);
    const float sy = 2.0f / static_cast<float>(height);
    const Mat4 scale{sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return MulMat4(translate, scale);
}

void BindTextureToSampler(GLuint program, GLuint texture, const char* samplerName,
                          std::int32_t unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    // A sampler the program lacks gives location -1, and GL ignores a uniform set at -1.
    glUniform1i(glGetUniformLocation(program, samplerName), unit);
}

void DrawQuad(GLuint buffer) {
    const auto position = static_cast<GLuint>(AttribKind::Position);
    const auto uvs = static_cast<GLuint>(AttribKind::UVs);
    glEnableVertexAttribArray(position);
    glEnableVertexAttribArray(uvs);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    glVertexAttribPointer(uvs, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, QuadVertexCount);
    glDisableVertexAttribArray(position);
    glDisableVertexAttribArray(uvs);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SetBlendMode(std::int32_t mode) {
    if (mode == BlendModeNormal) {
        glEnable(GL_BLEND);
        // Alpha uses ONE and ONE_MINUS_SRC_ALPHA, so a source alpha of 0.5 over a destination
        // alpha of 1 leaves 0.5 + 1 × 0.5 = 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    } else if (mode == BlendModeOff) {
        glDisable(GL_BLEND);
    }
}
