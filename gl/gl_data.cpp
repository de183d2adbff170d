#include <glbinding/gl33core/gl.h>

#include "gl/binding_context.h"
#include "gl/gl_base.h"

using namespace gl33core;

namespace AESDK_OpenGL {

namespace {

void DeleteTexture(GLuint name) {
    if (name != 0) {
        glDeleteTextures(1, &name);
    }
}

void DeleteProgram(GLuint name) {
    if (name != 0) {
        glDeleteProgram(name);
    }
}

void DeleteQuad(GLuint vao, GLuint vbo) {
    if (vao != 0) {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
    }
}

}  // namespace

void AESDK_OpenGL_EffectCommonData::MakeRenderContextCurrent() {
    wglMakeCurrent(dc, context);
    UseCurrentContextInBinding();
}

AESDK_OpenGL_EffectCommonData::~AESDK_OpenGL_EffectCommonData() {
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        context = nullptr;
    }
    if (dc != nullptr) {
        ReleaseDC(window, dc);
        dc = nullptr;
    }
    // Only the thread that created the window can destroy it; elsewhere it stays until that
    // thread ends, and the class with it.
    if (window != nullptr && DestroyWindow(window)) {
        window = nullptr;
    }
    UnregisterClassA(windowClassName.c_str(), nullptr);
}

AESDK_OpenGL_EffectRenderData::~AESDK_OpenGL_EffectRenderData() {
    // The objects are deleted in their own context.
    wglMakeCurrent(dc, context);
    UseCurrentContextInBinding();
    DeleteTexture(noiseTexture);
    DeleteTexture(reducedTexture);
    DeleteTexture(outputTexture);
    noisePrograms.Clear();
    noiseProgram = 0;
    DeleteProgram(blurProgram);
    DeleteProgram(outputProgram);
    if (framebuffer != 0) {
        glDeleteFramebuffers(1, &framebuffer);
    }
    DeleteQuad(screenQuadVao, screenQuadVbo);
    DeleteQuad(layerQuadVao, layerQuadVbo);
}

}  // namespace AESDK_OpenGL
