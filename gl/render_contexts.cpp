#include "gl/render_contexts.h"

#include "common/host_error.h"

using AESDK_OpenGL::AESDK_OpenGL_EffectCommonData;
using AESDK_OpenGL::AESDK_OpenGL_EffectRenderData;

// Constructed in this order at load and destroyed in the reverse order at unload.
std::map<std::int32_t, std::shared_ptr<AESDK_OpenGL_EffectRenderData>> RenderContexts;
std::recursive_mutex RenderContextsMutex;
std::shared_ptr<AESDK_OpenGL_EffectCommonData> CommonData;

thread_local std::int32_t RenderThreadIndex = -1;
std::atomic<std::int32_t> NextRenderThreadIndex{0};

std::shared_ptr<AESDK_OpenGL_EffectRenderData> CurrentRenderContext() {
    std::lock_guard lock(RenderContextsMutex);
    if (RenderThreadIndex == -1) {
        RenderThreadIndex = NextRenderThreadIndex.fetch_add(1);
    }
    std::shared_ptr<AESDK_OpenGL_EffectRenderData>& entry = RenderContexts[RenderThreadIndex];
    if (!entry) {
        entry = std::make_shared<AESDK_OpenGL_EffectRenderData>();
    }
    return entry;
}

PF_Err CreateCommonData() {
    return AnswerOf([] {
        AESDK_OpenGL::SavedWglContext savedContext;
        CommonData = std::make_shared<AESDK_OpenGL_EffectCommonData>();
        AESDK_OpenGL::OpenContext(*CommonData, nullptr);
        return PF_Err_NONE;
    });
}

PF_Err ReleaseRenderContexts() {
    return AnswerOf([] {
        AESDK_OpenGL::SavedWglContext savedContext;
        {
            std::lock_guard lock(RenderContextsMutex);
            // Render data no render holds any more are destroyed here, each in its own context.
            RenderContexts.clear();
        }
        CommonData.reset();
        return PF_Err_NONE;
    });
}
