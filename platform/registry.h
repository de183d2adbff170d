// Internal state of the platform stand-in: the window-class, window and context registries
// shared by every thread, and each thread's current context, device context and last error.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/windows.h"

namespace kavel_platform {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    WNDPROC windowProc = nullptr;
    int windowCount = 0;
};

struct Window {
    std::string classKey;
    std::thread::id owner;
    HDC dc = nullptr;
    int dcReferences = 0;
    int pixelFormat = 0;
};

struct Context {
    EGLContext egl = EGL_NO_CONTEXT;
    std::vector<EGLint> attributes;  // as given to eglCreateContext, EGL_NONE-terminated
    int pixelFormat = 0;
    std::uintptr_t shareGroup = 0;
    std::thread::id currentOn;  // default id: current nowhere
};

// Handles are never-reused numbers, so that a stale handle is refused rather than confused with a
// newer object.
struct Registry {
    std::mutex mutex;
    std::map<std::string, WindowClass> classes;  // key: the name in lower case
    std::unordered_map<std::uintptr_t, Window> windows;
    std::unordered_map<std::uintptr_t, std::uintptr_t> dcWindows;  // HDC -> HWND
    std::unordered_map<std::uintptr_t, Context> contexts;
    std::uintptr_t lastHandle = 0x10000;
    unsigned atomsGiven = 0;

    std::uintptr_t NewHandle() { return lastHandle += 0x10; }

    // Each lookup expects the mutex to be held and answers null for an unknown handle.
    Window* FindWindow(HWND window);
    Window* FindDcWindow(HDC dc, HWND* window = nullptr);
    Context* FindContext(HGLRC context);
    WindowClass* FindClass(LPCSTR name);

    // Removes the window and its device context; the mutex is held.
    void EraseWindow(HWND window);
};

// Never destroyed: module and thread destructors may still call in during process exit.
Registry& TheRegistry();

std::string ClassKey(LPCSTR name);

template <typename Handle>
std::uintptr_t Key(Handle handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
template <typename Handle>
Handle FromKey(std::uintptr_t key) {
    return reinterpret_cast<Handle>(key);
}

// The calling thread's WGL state. When the thread ends, its current context is released and its
// windows are destroyed, as Windows does.
struct ThreadState {
    HGLRC context = nullptr;
    HDC dc = nullptr;
    DWORD lastError = ERROR_SUCCESS;
    bool ownsWindows = false;
    ~ThreadState();
};

ThreadState& CurrentThread();

// Sets the thread's last error and answers `result`, for one-line failure returns.
template <typename T>
T Fail(DWORD error, T result) {
    CurrentThread().lastError = error;
    return result;
}

}  // namespace kavel_platform
