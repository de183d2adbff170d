// WGL on EGL: rendering contexts with a current context and device context per thread. A
// context may be current on one thread at a time, and only on a device context whose window
// has the context's pixel format. Contexts have no surface: they draw into frame buffer objects.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <vector>

#include "platform/egl_display.h"
#include "platform/faults.h"
#include "platform/registry.h"
#include "platform/wglext.h"
#include "platform/windows.h"

using namespace kavel_platform;

namespace {

constexpr DWORD kErrorInvalidOperation = 4317;

const char* const kExtensions =
    "WGL_ARB_extensions_string WGL_ARB_create_context WGL_ARB_create_context_profile";
const char* const kExtensionsWithoutCreateContext = "WGL_ARB_extensions_string";

// Makes no context current on the calling thread.
void ReleaseCurrent(ThreadState& thread) {
    // With nothing current there is nothing to release, so neither EGL nor the registry lock is
    // touched.
    if (thread.context == nullptr) {
        return;
    }
    // EGL is released before the lock is taken and the claim is cleared after it. In between,
    // other threads still see the context as current here and get ERROR_BUSY.
    eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (Context* record = registry.FindContext(thread.context)) {
        record->currentOn = std::thread::id();
    }
    thread.context = nullptr;
    thread.dc = nullptr;
}

HGLRC CreateContext(HDC dc, HGLRC share, std::vector<EGLint> attributes) {
    // eglCreateContext creates a context of the API bound on the calling thread, so desktop OpenGL
    // is bound first.
    if (Display() == EGL_NO_DISPLAY || !BindOpenGlApi()) {
        return Fail<HGLRC>(kErrorInvalidOperation, nullptr);
    }
    Registry& registry = TheRegistry();
    // Held across creation so that the share context cannot be deleted meanwhile.
    std::lock_guard lock(registry.mutex);
    Window* window = registry.FindDcWindow(dc);
    if (window == nullptr) {
        return Fail<HGLRC>(ERROR_INVALID_HANDLE, nullptr);
    }
    // A window needs a pixel format before a context can be made on it.
    if (window->pixelFormat == 0) {
        return Fail<HGLRC>(ERROR_INVALID_PIXEL_FORMAT, nullptr);
    }
    EGLContext shareEgl = EGL_NO_CONTEXT;
    std::uintptr_t shareGroup = 0;
    if (share != nullptr) {
        Context* shareRecord = registry.FindContext(share);
        if (shareRecord == nullptr) {
            return Fail<HGLRC>(ERROR_INVALID_HANDLE, nullptr);
        }
        // Sharing requires the share context and the window to carry the same pixel format.
        if (shareRecord->pixelFormat != window->pixelFormat) {
            return Fail<HGLRC>(ERROR_INVALID_PIXEL_FORMAT, nullptr);
        }
        shareEgl = shareRecord->egl;
        shareGroup = shareRecord->shareGroup;
    }
    // EGL_NO_CONFIG_KHR is usable because OpenDisplay required EGL_KHR_no_config_context.
    EGLContext egl = eglCreateContext(Display(), EGL_NO_CONFIG_KHR, shareEgl, attributes.data());
    if (egl == EGL_NO_CONTEXT) {
        // Any EGL refusal is reported as ERROR_INVALID_VERSION_ARB, whether it came from the
        // version or from another attribute.
        return Fail<HGLRC>(ERROR_INVALID_VERSION_ARB, nullptr);
    }
    // The handle is a registry number rather than the EGLContext; the record maps one to the
    // other.
    const auto context = FromKey<HGLRC>(registry.NewHandle());
    Context& added = registry.contexts[Key(context)];
    added.egl = egl;
    // The attributes are kept so that wglShareLists can re-create the context with the same
    // version, profile and flags.
    added.attributes = std::move(attributes);
    added.pixelFormat = window->pixelFormat;
    // A context made without a share context starts a group keyed by its own handle. For example,
    // A gets group A, and B created sharing A joins group A.
    added.shareGroup = shareGroup != 0 ? shareGroup : Key(context);
    return context;
}

// WGL_ARB_create_context attributes as EGL attributes; false for an unknown attribute or value.
bool ToEglAttributes(const int* attributes, std::vector<EGLint>& egl, DWORD& error) {
    // ERROR_INVALID_PARAMETER is the default for an unknown name or flag bit; only a bad profile
    // mask reports otherwise.
    error = ERROR_INVALID_PARAMETER;
    // Pairs are read up to a zero name. A null list runs no loop, so egl holds only EGL_NONE.
    for (const int* at = attributes; at != nullptr && at[0] != 0; at += 2) {
        const int value = at[1];
        switch (at[0]) {
            case WGL_CONTEXT_MAJOR_VERSION_ARB:
                // Versions pass through unchecked; one that EGL cannot create fails later, in
                // CreateContext.
                egl.insert(egl.end(), {EGL_CONTEXT_MAJOR_VERSION, value});
                break;
            case WGL_CONTEXT_MINOR_VERSION_ARB:
                egl.insert(egl.end(), {EGL_CONTEXT_MINOR_VERSION, value});
                break;
            case WGL_CONTEXT_PROFILE_MASK_ARB:
                if (value != WGL_CONTEXT_CORE_PROFILE_BIT_ARB &&
                    value != WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB) {
                    error = ERROR_INVALID_PROFILE_ARB;
                    return false;
                }
                egl.insert(egl.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                       value == WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                           ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                           : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT});
                break;
            case WGL_CONTEXT_FLAGS_ARB:
                // A mask holding any bit besides debug and forward-compatible is refused as a
                // whole, even when a known bit is set.
                if ((value &
                     ~(WGL_CONTEXT_DEBUG_BIT_ARB | WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB)) != 0) {
                    return false;
                }
                if ((value & WGL_CONTEXT_DEBUG_BIT_ARB) != 0) {
                    egl.insert(egl.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
                }
                if ((value & WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB) != 0) {
                    egl.insert(egl.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
                }
                break;
            default:
                return false;
        }
    }
    egl.push_back(EGL_NONE);
    return true;
}

HGLRC WINAPI CreateContextAttribsArb(HDC dc, HGLRC shareContext, const int* attributes) {
    // The fault is checked before parsing, so it also wins over a malformed list.
    if (ShouldFail(Fault::CreateContextAttribs)) {
        return Fail<HGLRC>(ERROR_INVALID_VERSION_ARB, nullptr);
    }
    std::vector<EGLint> egl;
    DWORD error = ERROR_SUCCESS;
    if (!ToEglAttributes(attributes, egl, error)) {
        return Fail<HGLRC>(error, nullptr);
    }
    return CreateContext(dc, shareContext, std::move(egl));
}

const char* WINAPI GetExtensionsStringArb(HDC) {
    // With the fault armed, callers that look for WGL_ARB_create_context or its profile extension
    // find neither.
    return ShouldFail(Fault::ExtensionsWithoutCreateContext) ? kExtensionsWithoutCreateContext
                                                             : kExtensions;
}

template <typename Function>
PROC AsProc(Function function) {
    // Both casts are between function pointer types. The caller must cast the result back to the
    // function's real signature before calling it.
    return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

extern "C" {

HGLRC WINAPI wglCreateContext(HDC dc) {
    if (ShouldFail(Fault::CreateContext)) {
        return Fail<HGLRC>(kErrorInvalidOperation, nullptr);
    }
    return CreateContext(dc, nullptr, {EGL_NONE});
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    ThreadState& thread = CurrentThread();
    EGLContext egl = EGL_NO_CONTEXT;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        Context* record = registry.FindContext(context);
        if (record == nullptr) {
            return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
        }
        // A context current on another thread cannot be deleted. One current on the caller is
        // deleted and then released below.
        if (record->currentOn != std::thread::id() &&
            record->currentOn != std::this_thread::get_id()) {
            return Fail<BOOL>(ERROR_BUSY, FALSE);
        }
        egl = record->egl;
        // The record is erased under the lock, so no thread can claim the handle afterwards. EGL
        // destruction happens after unlocking.
        registry.contexts.erase(Key(context));
    }
    // The thread's own state needs no lock, since only this thread writes it.
    if (thread.context == context) {
        eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        thread.context = nullptr;
        thread.dc = nullptr;
    }
    // Releasing first lets eglDestroyContext free a context that was current here at once instead
    // of deferring it.
    eglDestroyContext(Display(), egl);
    return TRUE;
}

// On failure the thread is left with no current context, as WGL does.
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context) {
    ThreadState& thread = CurrentThread();
    // A null context releases whatever is current and succeeds for any dc.
    if (context == nullptr) {
        ReleaseCurrent(thread);
        return TRUE;
    }
    if (ShouldFail(Fault::MakeCurrent)) {
        ReleaseCurrent(thread);
        return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    }
    Registry& registry = TheRegistry();
    EGLContext egl = EGL_NO_CONTEXT;
    DWORD error = ERROR_SUCCESS;
    {
        std::lock_guard lock(registry.mutex);
        Context* record = registry.FindContext(context);
        Window* window = registry.FindDcWindow(dc);
        if (record == nullptr || window == nullptr) {
            error = ERROR_INVALID_HANDLE;
        } else if (window->pixelFormat != record->pixelFormat) {
            error = ERROR_INVALID_PIXEL_FORMAT;
        } else if (record->currentOn != std::thread::id() &&
                   record->currentOn != std::this_thread::get_id()) {
            // A context already current on this thread passes, so making it current again
            // succeeds.
            error = ERROR_BUSY;
        } else {
            // Claimed for this thread: no other thread can delete or re-create it meanwhile.
            record->currentOn = std::this_thread::get_id();
            egl = record->egl;
        }
    }
    // Success needs both the bind and the EGL switch. The switch replaces this thread's previous
    // EGL context.
    if (error == ERROR_SUCCESS && BindOpenGlApi() &&
        eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, egl) == EGL_TRUE) {
        std::lock_guard lock(registry.mutex);
        // The previous context's claim is dropped only after the switch has succeeded. When the
        // previous context is this one, its claim stays.
        if (thread.context != nullptr && thread.context != context) {
            if (Context* previous = registry.FindContext(thread.context)) {
                previous->currentOn = std::thread::id();
            }
        }
        thread.context = context;
        thread.dc = dc;
        return TRUE;
    }
    // A success code here means the claim was taken but EGL failed, so the claim is undone. If the
    // context was already current here, ReleaseCurrent clears it instead.
    if (error == ERROR_SUCCESS) {
        error = kErrorInvalidOperation;
        if (thread.context != context) {
            std::lock_guard lock(registry.mutex);
            if (Context* record = registry.FindContext(context)) {
                record->currentOn = std::thread::id();
            }
        }
    }
    // Any failure ends with no current context; a failed switch from A to B also releases A.
    ReleaseCurrent(thread);
    return Fail<BOOL>(error, FALSE);
}

HGLRC WINAPI wglGetCurrentContext(void) {
    return CurrentThread().context;
}

HDC WINAPI wglGetCurrentDC(void) {
    return CurrentThread().dc;
}

// Answers only while a context is current on the calling thread, as WGL does.
PROC WINAPI wglGetProcAddress(LPCSTR name) {
    if (name == nullptr || CurrentThread().context == nullptr ||
        ShouldFail(Fault::GetProcAddress)) {
        return Fail<PROC>(ERROR_PROC_NOT_FOUND, nullptr);
    }
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
        return AsProc(&GetExtensionsStringArb);
    }
    if (std::strcmp(name, "wglCreateContextAttribsARB") == 0) {
        return AsProc(&CreateContextAttribsArb);
    }
    // Only names that begin with gl are passed to EGL. Any other name outside the two listed ones
    // is refused.
    if (std::strncmp(name, "gl", 2) == 0) {
        if (auto function = eglGetProcAddress(name)) {
            return AsProc(function);
        }
    }
    return Fail<PROC>(ERROR_PROC_NOT_FOUND, nullptr);
}

// EGL shares objects only when a context is created, so the target is re-created in the
// source's share group under the same handle. WGL requires that the target has made no objects
// yet; state it holds is lost with the old context.
BOOL WINAPI wglShareLists(HGLRC source, HGLRC target) {
    if (ShouldFail(Fault::ShareLists)) {
        return Fail<BOOL>(kErrorInvalidOperation, FALSE);
    }
    if (Display() == EGL_NO_DISPLAY || !BindOpenGlApi()) {
        return Fail<BOOL>(kErrorInvalidOperation, FALSE);
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Context* sourceRecord = registry.FindContext(source);
    Context* targetRecord = registry.FindContext(target);
    if (sourceRecord == nullptr || targetRecord == nullptr) {
        return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    }
    // Contexts already in one group need no re-creation, and this includes sharing a context with
    // itself.
    if (sourceRecord->shareGroup == targetRecord->shareGroup) {
        return TRUE;
    }
    // The target may be current on this thread, because it is switched below; if it is current
    // elsewhere, the call is ERROR_BUSY.
    const bool currentHere = targetRecord->currentOn == std::this_thread::get_id();
    if (targetRecord->currentOn != std::thread::id() && !currentHere) {
        return Fail<BOOL>(ERROR_BUSY, FALSE);
    }
    if (sourceRecord->pixelFormat != targetRecord->pixelFormat) {
        return Fail<BOOL>(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    }
    // The target's stored attributes are reused, so its version, profile and flags survive
    // re-creation.
    EGLContext shared = eglCreateContext(Display(), EGL_NO_CONFIG_KHR, sourceRecord->egl,
                                         targetRecord->attributes.data());
    if (shared == EGL_NO_CONTEXT) {
        return Fail<BOOL>(kErrorInvalidOperation, FALSE);
    }
    // A target current here is switched to the replacement before the old context is destroyed, so
    // the handle stays current. If the switch fails, the replacement is destroyed and the target
    // is unchanged.
    if (currentHere &&
        eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, shared) != EGL_TRUE) {
        eglDestroyContext(Display(), shared);
        return Fail<BOOL>(kErrorInvalidOperation, FALSE);
    }
    eglDestroyContext(Display(), targetRecord->egl);
    targetRecord->egl = shared;
    // Only the target moves. Other contexts of its former group keep that group and no longer
    // share objects with it.
    targetRecord->shareGroup = sourceRecord->shareGroup;
    return TRUE;
}

}  // extern "C"
