/*
 * Makes the textures the noise pass samples. A gradient becomes a 2048 x 1 float table, and a
 * layer world's pixels are uploaded at the world's own depth. NewPassTexture leaves each new
 * texture bound so AllocatePassTexture can give it storage. Upload then reads the host rows
 * through GL_UNPACK_ROW_LENGTH, and every path puts that setting back to 0 and unbinds texture 0,
 * so later uploads start from defaults. Pixels come from the host's PF_UtilCallbacks, or for float
 * worlds from "PF Pixel Data Suite".
 */
#include "render/pass_textures.h"

#include <glbinding/gl33core/gl.h>

#include <array>
#include <cstdint>

#include "gl/gl_base.h"
#include "render/texture_level.h"
#include "sdk/AE_EffectSuites.h"
#include "sdk/SPBasic.h"

using namespace gl33core;

namespace {

// Leaves the new texture bound to GL_TEXTURE_2D, which AllocatePassTexture and the uploads that
// follow rely on.
GLuint NewPassTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// Gives the bound texture its float storage and answers whether the context made it. A
// texture without storage would be sampled as zeros and the frame reported good.
bool AllocatePassTexture(std::int32_t width, std::int32_t height) {
    return AESDK_OpenGL::AllocateBoundTextureLevel(GL_RGBA32F, width, height, GL_RGBA, GL_FLOAT);
}

[[noreturn]] void ThrowStorageFault() {
    throw AESDK_OpenGL::AESDK_OpenGL_Fault(AESDK_OpenGL::TextureStorageFault);
}

// The pixels of a float world through "PF Pixel Data Suite", released at once.
PF_Err FloatPixels(PF_InData* in_data, PF_LayerDef* world, void** pixels) {
    // Any failure to get the suite throws before a pixel pointer is written.
    const void* suite = nullptr;
    SPBasicSuite* basic = in_data->pica_basicP;
    if (basic == nullptr ||
        basic->AcquireSuite(kPFPixelDataSuite, kPFPixelDataSuiteVersion1, &suite) != kSPNoError ||
        suite == nullptr) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    PF_PixelFloat* floats = nullptr;
    const PF_Err err = static_cast<const PF_PixelDataSuite1*>(suite)->get_pixel_data_float(
        world, nullptr, &floats);
    // The suite is released as soon as the pointer is fetched; the pointer itself is still
    // returned.
    basic->ReleaseSuite(kPFPixelDataSuite, kPFPixelDataSuiteVersion1);
    *pixels = floats;
    return err;
}

// Puts GL_UNPACK_ROW_LENGTH back to 0 and unbinds the texture however the upload ends.
struct UploadState {
    ~UploadState() {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
};

}  // namespace

GLuint MakeGradientTexture(const Gradient& gradient) {
    const GLuint name = NewPassTexture();
    // On failure the texture is deleted and unbound before the throw, so the caller gets no name
    // to clean up.
    if (!AllocatePassTexture(GradientTextureWidth, 1)) {
        glDeleteTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, 0);
        ThrowStorageFault();
    }
    // 2048 texels of four floats come to 32768 bytes on the stack.
    std::array<std::array<float, 4>, GradientTextureWidth> texels;  // 32 KB
    for (int i = 0; i < GradientTextureWidth; ++i) {
        // The sample position runs from 0 to 1 inclusive: texel 0 is 0.0, texel 1023 is about
        // 0.49976 and texel 2047 is 1.0.
        EvaluateGradient(gradient, texels[static_cast<size_t>(i)].data(),
                         static_cast<float>(i) / static_cast<float>(GradientTextureWidth - 1));
    }
    // The row length equals the width, so the single row is read tightly packed; it is reset to 0
    // right after the upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GradientTextureWidth);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GradientTextureWidth, 1, GL_RGBA, GL_FLOAT,
                    texels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void UploadLayerTexture(PF_InData* in_data, PF_LayerDef* world, GLuint* texture) {
    const PF_UtilCallbacks* utils = in_data->utils;
    if (utils == nullptr || utils->get_pixel_data8 == nullptr ||
        utils->get_pixel_data16 == nullptr) {
        throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
    }
    // Built before the texture exists, so its destructor restores the unpack state and binding on
    // every throw below.
    const UploadState restore;
    *texture = NewPassTexture();
    // The outcome is held rather than thrown at once, so a host pixel error can still be reported
    // first and the upload can be skipped.
    const bool made = AllocatePassTexture(world->width, world->height);

    void* pixels = nullptr;
    PF_Err err = PF_Err_NONE;
    std::int32_t pixelBytes = 0;
    GLenum type = GL_FLOAT;
    if ((world->world_flags & PF_WorldFlag_DEEP) != 0) {
        PF_Pixel16* deep = nullptr;
        err = utils->get_pixel_data16(world, nullptr, &deep);
        pixels = deep;
        pixelBytes = sizeof(PF_Pixel16);
        type = GL_UNSIGNED_SHORT;
    } else {
        PF_Pixel8* bytes = nullptr;
        // A world without 8-bit pixels leaves bytes null, and the probe's error is then ignored.
        const PF_Err probe = utils->get_pixel_data8(world, nullptr, &bytes);
        if (bytes != nullptr) {
            err = probe;
            pixels = bytes;
            pixelBytes = sizeof(PF_Pixel8);
            type = GL_UNSIGNED_BYTE;
        } else {
            // No 8-bit pixels: a float world, whatever the probe answered.
            err = FloatPixels(in_data, world, &pixels);
            pixelBytes = sizeof(PF_PixelFloat);
        }
    }

    if (pixels != nullptr) {
        // Rows that cannot hold the world's width would be read past the host's buffer.
        if (world->width < 0 || world->height < 0 ||
            static_cast<std::int64_t>(world->rowbytes) <
                static_cast<std::int64_t>(world->width) * pixelBytes) {
            throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
        }
        if (made) {
            // The row length is counted in pixels, not bytes. For example, rowbytes 4096 with
            // 4-byte 8-bit pixels gives rows of 1024 pixels, even for a width of 1000.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, world->rowbytes / pixelBytes);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, world->width, world->height, GL_RGBA, type,
                            pixels);
        }
    }
    // The host's error is raised only after any upload, so the texture may hold pixels even when
    // this throws.
    if (err != PF_Err_NONE) {
        throw err;
    }
    if (!made) {
        ThrowStorageFault();  // a side beyond what the context holds
    }
}
