/*
 * Creates and keeps the GL objects of a render data: one frame buffer, a noise target at 2W x 2H,
 * reduced and output targets at W x H, two quads, and the blur, output and noise programs. A name
 * of 0 means "not made" throughout, so each call only fills in what is missing.
 * PrepareRenderTargets must run before AttachColorTarget and FitOutputTarget, because they use its
 * frame buffer, its textures and the recorded targetWidth and targetHeight. A size change drops
 * only the size-dependent objects; the layer quad and the programs survive it.
 */
#include "render/render_targets.h"

#include <glbinding/gl33core/gl.h>

#include <string>
#include <string_view>

#include "render/quad.h"
#include "render/shader_program.h"
#include "render/texture_level.h"
#include "shaders/shader_sources.h"

using namespace gl33core;

namespace AESDK_OpenGL {
namespace {

constexpr std::int32_t IncompleteFramebufferFault = 3;

void DeleteTexture(GLuint& name) {
    if (name != 0) {
        glDeleteTextures(1, &name);
        name = 0;
    }
}

void SetTargetParameters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A float colour target without data; it stays bound. One whose storage the context cannot
// make is left unmade: attaching it then fails, and the next call tries again.
void MakeColorTarget(GLuint& name, std::int32_t width, std::int32_t height) {
    // An existing target is kept as it is; targets of the wrong size were already deleted by
    // PrepareRenderTargets.
    if (name != 0) {
        return;
    }
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    SetTargetParameters();
    // No data is passed, so GL_UNSIGNED_BYTE only describes an empty upload; the storage is float.
    if (!AllocateBoundTextureLevel(GL_RGBA32F, width, height, GL_RGBA, GL_UNSIGNED_BYTE)) {
        DeleteTexture(name);
    }
}

void MakeQuad(GLuint& vao, GLuint& vbo, const QuadVertices* vertices) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // With null vertices the 80 bytes are allocated but left unfilled.
    glBufferData(GL_ARRAY_BUFFER, sizeof(QuadVertices), vertices, GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
}

void MakeProgram(GLuint& name, const char* fragmentSource) {
    if (name == 0) {
        name = BuildShaderProgram(quadVertexShader, fragmentSource,
                                  {AttribKind::Position, AttribKind::UVs});
    }
}

// Each variant's program is built once; a failed build leaves no noise program selected and is
// tried again on the next call.
void SelectNoiseProgram(AESDK_OpenGL_EffectRenderData& data, const NoiseVariant& variant) {
    // The defines text is the cache key, so two variants with the same fixed switches share one
    // program.
    const std::string key = NoiseVariantDefines(variant);
    data.noiseProgram = data.noisePrograms.Find(key);
    // A Find result of 0 is taken as not yet built. If the build throws, noiseProgram stays 0 and
    // nothing is inserted.
    if (data.noiseProgram == 0) {
        const GLuint program =
            BuildShaderProgram(quadVertexShader, NoiseVariantSource(variant).c_str(),
                               {AttribKind::Position, AttribKind::UVs});
        data.noisePrograms.Insert(key, program);
        data.noiseProgram = program;
    }
}

GLenum OutputStorageFor(GLenum pixelType) {
    if (pixelType == GL_UNSIGNED_BYTE) {
        return GL_RGBA8;
    }
    if (pixelType == GL_UNSIGNED_SHORT) {
        return GL_RGBA16;
    }
    return GL_RGBA32F;
}

}  // namespace

void PrepareRenderTargets(AESDK_OpenGL_EffectRenderData& data, std::int32_t width,
                          std::int32_t height, const NoiseVariant& noiseVariant) {
    if (width != data.targetWidth || height != data.targetHeight) {
        // Unbinds the texture and frame buffer before their objects are deleted below.
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DeleteTexture(data.noiseTexture);
        if (data.framebuffer != 0) {
            glDeleteFramebuffers(1, &data.framebuffer);
            data.framebuffer = 0;
        }
        DeleteTexture(data.reducedTexture);
        DeleteTexture(data.outputTexture);
        // The screen quad's vertices hold the frame size, so they go with the targets; its buffer
        // and array are deleted together because MakeQuad makes them as a pair.
        if (data.screenQuadVao != 0) {
            glDeleteBuffers(1, &data.screenQuadVbo);
            glDeleteVertexArrays(1, &data.screenQuadVao);
            data.screenQuadVbo = 0;
            data.screenQuadVao = 0;
        }
        data.targetWidth = width;
        data.targetHeight = height;
    }

    // The layer quad is created empty and does not depend on the frame size, so it outlives size
    // changes.
    if (data.layerQuadVao == 0) {
        MakeQuad(data.layerQuadVao, data.layerQuadVbo, nullptr);
    }
    if (data.screenQuadVao == 0) {
        // Spans the frame in pixels with texture coordinates 0 to 1. For a 1920 x 1080 frame the
        // corners run from (0, 0) to (1920, 1080).
        const QuadVertices screen = FrameQuad(width, height, 0.0f, 1.0f, 0.0f, 1.0f);
        MakeQuad(data.screenQuadVao, data.screenQuadVbo, &screen);
    }
    if (data.framebuffer == 0) {
        // The frame buffer is bound only when it is created; AttachColorTarget binds it again
        // before each use.
        glGenFramebuffers(1, &data.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    }
    // Each colour target is made at full size; nothing is cut to 16 bits.
    MakeColorTarget(data.noiseTexture, 2 * width, 2 * height);
    MakeColorTarget(data.reducedTexture, width, height);
    MakeColorTarget(data.outputTexture, width, height);
    // Runs on every call because the variant can change between frames, while blur and output
    // programs are built only once.
    SelectNoiseProgram(data, noiseVariant);
    MakeProgram(data.blurProgram, blurFragmentShader);
    MakeProgram(data.outputProgram, outputFragmentShader);
}

void AttachColorTarget(AESDK_OpenGL_EffectRenderData& data, GLuint texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, data.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Completeness is checked through the status text, which is "OK" only for
    // GL_FRAMEBUFFER_COMPLETE.
    if (std::string_view(FramebufferStatusText()) != "OK") {
        throw AESDK_OpenGL_Fault(IncompleteFramebufferFault);
    }
}

void FitOutputTarget(AESDK_OpenGL_EffectRenderData& data, GLenum pixelType) {
    if (data.outputTexture == 0) {
        return;  // not made: its attach fails
    }
    // For example, GL_UNSIGNED_SHORT asks for GL_RGBA16, and GL_FLOAT or any other type asks for
    // GL_RGBA32F.
    const GLenum wanted = OutputStorageFor(pixelType);
    glBindTexture(GL_TEXTURE_2D, data.outputTexture);
    GLint current = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &current);
    // New storage uses the size recorded by the last PrepareRenderTargets, which is the size of
    // the other W x H target.
    if (static_cast<GLenum>(current) != wanted &&
        !AllocateBoundTextureLevel(wanted, data.targetWidth, data.targetHeight, GL_RGBA,
                                   GL_UNSIGNED_BYTE)) {
        // Left unmade like any target the context cannot make: its attach fails.
        DeleteTexture(data.outputTexture);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace AESDK_OpenGL

// Any status outside the listed ones yields "Unknown error!", which callers treat as incomplete.
const char* FramebufferStatusText() {
    switch (glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
        case GL_FRAMEBUFFER_COMPLETE:
            return "OK";
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "Framebuffer incomplete, incomplete attachment!";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "Framebuffer incomplete, missing attachment!";
        case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
            return "Framebuffer incomplete, missing draw buffer!";
        case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
            return "Framebuffer incomplete, missing read buffer!";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "Unsupported framebuffer format!";
        default:
            return "Unknown error!";
    }
}
