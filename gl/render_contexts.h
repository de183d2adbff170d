// Process-wide GL data and one render context per render thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "gl/gl_base.h"
#include "sdk/AE_Types.h"

// One entry for every thread that has rendered since the last global set-down, by its index.
extern std::map<std::int32_t, std::shared_ptr<AESDK_OpenGL::AESDK_OpenGL_EffectRenderData>>
    RenderContexts;
// Guards RenderContexts. Taken before the binding's own lock, never after it.
extern std::recursive_mutex RenderContextsMutex;
// The common data with the legacy context that every render context shares with; empty until
// global set-up.
extern std::shared_ptr<AESDK_OpenGL::AESDK_OpenGL_EffectCommonData> CommonData;

// The calling thread's render-thread index, -1 until its first CurrentRenderContext.
extern thread_local std::int32_t RenderThreadIndex;
// The index the next new render thread gets.
extern std::atomic<std::int32_t> NextRenderThreadIndex;

// The calling thread's render data, made (unopened) on the thread's first call. Throws a
// system-error exception when the lock fails, std::bad_alloc when memory runs out.
std::shared_ptr<AESDK_OpenGL::AESDK_OpenGL_EffectRenderData> CurrentRenderContext();

// Global set-up: makes the common data and opens its context. 0, a thrown integer, or 4.
PF_Err CreateCommonData();

// Global set-down: destroys every render data and the common data. 0, a thrown integer, or 4.
PF_Err ReleaseRenderContexts();
