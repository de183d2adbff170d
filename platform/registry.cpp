/*
 * Holds the process-wide registry and its lookups, plus per-thread state that is cleaned up when
 * its thread ends. Handles are turned into integer keys, and a device context resolves through
 * dcWindows to its window. ThreadState's destructor releases any current context, releases EGL's
 * per-thread state and erases the thread's windows.
 */
#include "platform/registry.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cctype>

#include "platform/egl_display.h"

namespace kavel_platform {

Registry& TheRegistry() {
    static Registry* const registry = new Registry;
    return *registry;
}

// Class names compare without regard to case: "MyClass" and "MYCLASS" both key as "myclass".
std::string ClassKey(LPCSTR name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

Window* Registry::FindWindow(HWND window) {
    auto found = windows.find(Key(window));
    return found == windows.end() ? nullptr : &found->second;
}

Window* Registry::FindDcWindow(HDC dc, HWND* window) {
    auto found = dcWindows.find(Key(dc));
    if (found == dcWindows.end()) {
        return nullptr;
    }
    if (window != nullptr) {
        *window = FromKey<HWND>(found->second);
    }
    // Returns null when the dc is mapped but its window record is gone, though *window has already
    // been written.
    return FindWindow(FromKey<HWND>(found->second));
}

Context* Registry::FindContext(HGLRC context) {
    auto found = contexts.find(Key(context));
    return found == contexts.end() ? nullptr : &found->second;
}

WindowClass* Registry::FindClass(LPCSTR name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto found = classes.find(ClassKey(name));
    return found == classes.end() ? nullptr : &found->second;
}

void Registry::EraseWindow(HWND window) {
    Window* record = FindWindow(window);
    if (record == nullptr) {
        return;
    }
    // The class entry may be missing; the window and its dc are removed either way.
    auto windowClass = classes.find(record->classKey);
    if (windowClass != classes.end()) {
        --windowClass->second.windowCount;
    }
    dcWindows.erase(Key(record->dc));
    windows.erase(Key(window));
}

ThreadState::~ThreadState() {
    Registry& registry = TheRegistry();
    if (context != nullptr) {
        // EGL is released outside the lock, then the claim is cleared so that other threads can
        // make the context current or delete it.
        eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        std::lock_guard lock(registry.mutex);
        if (Context* record = registry.FindContext(context)) {
            record->currentOn = std::thread::id();
        }
    }
    eglReleaseThread();
    if (ownsWindows) {
        std::lock_guard lock(registry.mutex);
        const std::thread::id self = std::this_thread::get_id();
        // The handles are gathered first because EraseWindow erases from windows, which would
        // break iteration over it.
        std::vector<HWND> owned;
        for (const auto& [key, window] : registry.windows) {
            if (window.owner == self) {
                owned.push_back(FromKey<HWND>(key));
            }
        }
        for (HWND window : owned) {
            registry.EraseWindow(window);
        }
    }
}

ThreadState& CurrentThread() {
    thread_local ThreadState state;
    return state;
}

}  // namespace kavel_platform
