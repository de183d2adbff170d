#include <glbinding/gl33core/gl.h>

#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "common/host_error.h"
#include "effect/render_params.h"
#include "gl/gl_base.h"
#include "gl/render_contexts.h"
#include "render/download.h"
#include "render/noise_pass.h"
#include "render/noise_variant.h"
#include "render/passes.h"
#include "render/pixel_formats.h"
#include "render/render.h"
#include "render/render_targets.h"
#include "sdk/AEFX_SuiteHelper.h"
#include "sdk/AEGP_SuiteHandler.h"

using namespace gl33core;

namespace {

// The first failure of the call is its answer.
void KeepFirst(PF_Err& err, PF_Err next) {
    if (err == PF_Err_NONE) {
        err = next;
    }
}

struct FrameWorlds {
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_WorldSuite2* worldSuite = nullptr;
};

// Draws the frame in the thread's own context and reads it back into the output world. The
// host's context is current again when this returns or throws.
void DrawFrame(PF_InData* in_data, const AEGP_SuiteHandler& suites, RenderParams& params,
               const FrameWorlds& worlds) {
    using namespace AESDK_OpenGL;
    const SavedWglContext saved;
    const std::shared_ptr<AESDK_OpenGL_EffectRenderData> data = CurrentRenderContext();
    if (!data->initialized) {
        OpenContext(*data, CommonData.get());
        data->initialized = true;
    }
    data->MakeRenderContextCurrent();

    const std::int32_t width = worlds.input->width;
    const std::int32_t height = worlds.input->height;
    // The noise target is twice the frame: a size beyond that no target can hold fails like an
    // incomplete target.
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max() / 2;
    if (width <= 0 || height <= 0 || width > largest || height > largest) {
        throw AESDK_OpenGL_Fault(3);
    }
    PrepareRenderTargets(*data, width, height, NoiseVariantFor(params));

    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (const PF_Err err = worlds.worldSuite->PF_GetPixelFormat(worlds.input, &format);
        err != PF_Err_NONE) {
        throw err;
    }
    const PixelFormatDetails pixels = PixelFormatInfo(format);

    AttachColorTarget(*data, data->reducedTexture);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderNoisePass(in_data, suites, *data, params, width, height, worlds.input->origin_x,
                    worlds.input->origin_y, pixels.multiplier16bit);

    FitOutputTarget(*data, pixels.glPixelType);
    AttachColorTarget(*data, data->outputTexture);
    glClear(GL_COLOR_BUFFER_BIT);
    OutputPass(*data, width, height, data->reducedTexture, pixels.multiplier16bit);
    DownloadResult(*data, suites, worlds.input, worlds.output, in_data, format,
                   pixels.bytesPerPixel, pixels.glPixelType);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    PF_Err err = PF_Err_NONE;
    RenderParams params(in_data);
    try {
        err = params.ReadRenderParams();
    } catch (...) {
        err = HostErrorOf(std::current_exception());
    }

    std::optional<AEGP_SuiteHandler> suites;
    try {
        suites.emplace(in_data->pica_basicP);
    } catch (...) {
        KeepFirst(err, HostErrorOf(std::current_exception()));
    }

    FrameWorlds worlds;
    bool inputCheckedOut = false;
    bool worldSuiteAcquired = false;
    // Nothing is checked out unless it can be given back.
    if (err == PF_Err_NONE &&
        (extra == nullptr || extra->cb == nullptr || extra->cb->checkout_layer_pixels == nullptr ||
         extra->cb->checkin_layer_pixels == nullptr || extra->cb->checkout_output == nullptr)) {
        err = PF_Err_BAD_CALLBACK_PARAM;  // no smart-render callbacks to check anything out
    }
    if (err == PF_Err_NONE) {
        err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &worlds.input);
        inputCheckedOut = err == PF_Err_NONE;
        if (err == PF_Err_NONE) {
            err = extra->cb->checkout_output(in_data->effect_ref, &worlds.output);
        }
        if (err == PF_Err_NONE) {
            void* suite = nullptr;
            err = AEFX_AcquireSuite(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2,
                                    "Couldn't load suite.", &suite);
            worldSuiteAcquired = err == PF_Err_NONE;
            worlds.worldSuite = static_cast<PF_WorldSuite2*>(suite);
        }
        if (err == PF_Err_NONE && (worlds.input == nullptr || worlds.output == nullptr)) {
            err = PF_Err_BAD_CALLBACK_PARAM;  // the host answered 0 without a world
        }
    }

    if (err == PF_Err_NONE) {
        try {
            DrawFrame(in_data, *suites, params, worlds);
        } catch (...) {
            err = HostErrorOf(std::current_exception());
        }
        // Also after a thrown 0: the frame is complete, the host may still ask to stop.
        if (err == PF_Err_NONE && in_data->inter.abort != nullptr) {
            err = in_data->inter.abort(in_data->effect_ref);
        }
    }

    if (worldSuiteAcquired) {
        KeepFirst(err, AEFX_ReleaseSuite(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2,
                                         "Couldn't release suite."));
    }
    KeepFirst(err, params.CheckinRenderParams(in_data));
    if (inputCheckedOut) {
        KeepFirst(err, extra->cb->checkin_layer_pixels(in_data->effect_ref, 0));
    }
    suites.reset();
    return err;
}

}  // namespace

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    try {
        return Render(in_data, out_data, extra);
    } catch (...) {
        // Only making the parameter record can get here: nothing was taken from the host.
        return HostErrorOf(std::current_exception());
    }
}
