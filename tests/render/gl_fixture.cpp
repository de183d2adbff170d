/*
 * Creates, sizes and reads back RGBA32F 2D textures for tests, and deletes the GL objects a test
 * created in the render data. Each texture helper binds its texture to GL_TEXTURE_2D, works on
 * level 0 and then binds 0 again, so a later check of the binding finds none. TearDown deletes the
 * data's textures, programs, framebuffer, buffers and vertex arrays and sets each name it deletes
 * to 0.
 */
#include "tests/render/gl_fixture.h"

#include <glbinding/gl33core/gl.h>

using namespace gl33core;

namespace render_test {

// texels must hold width * height entries row by row, because glTexImage2D reads that many RGBA
// float groups from texels.data().
GLuint MakeFloatTexture(std::int32_t width, std::int32_t height, const std::vector<Texel>& texels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

std::array<std::int32_t, 2> TextureSize(GLuint texture) {
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {width, height};
}

std::vector<Texel> ReadFloatTexture(GLuint texture) {
    const auto [width, height] = TextureSize(texture);
    // Sized from level 0's dimensions so that glGetTexImage, which writes the whole level, fits
    // exactly; a 6 x 4 texture gives 24 texels.
    std::vector<Texel> texels(static_cast<size_t>(width) * static_cast<size_t>(height));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

void GlFixture::TearDown() {
    // Binds the default framebuffer before the data's framebuffer is deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL ignores the name 0 when deleting, so teardown also works when a test made only some of
    // these objects.
    for (GLuint* texture : {&data_.noiseTexture, &data_.reducedTexture, &data_.outputTexture}) {
        glDeleteTextures(1, texture);
        *texture = 0;
    }
    data_.noisePrograms.Clear();
    data_.noiseProgram = 0;
    for (GLuint* program : {&data_.blurProgram, &data_.outputProgram}) {
        glDeleteProgram(*program);
        *program = 0;
    }
    glDeleteFramebuffers(1, &data_.framebuffer);
    glDeleteBuffers(1, &data_.screenQuadVbo);
    glDeleteBuffers(1, &data_.layerQuadVbo);
    glDeleteVertexArrays(1, &data_.screenQuadVao);
    glDeleteVertexArrays(1, &data_.layerQuadVao);
    data_.framebuffer = data_.screenQuadVbo = data_.layerQuadVbo = 0;
    data_.screenQuadVao = data_.layerQuadVao = 0;
}

}  // namespace render_test
