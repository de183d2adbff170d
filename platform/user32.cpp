// Window classes, windows and their device contexts. Windows are never shown: they only carry
// a device context, and so a pixel format, for WGL contexts.
#include <cstring>

#include "platform/faults.h"
#include "platform/registry.h"
#include "platform/windows.h"

using namespace kavel_platform;

namespace {

// These bounds form the inclusive range of resource ids that LoadCursorA accepts, and IDC_ARROW
// (32512) is the first of them.
constexpr std::uintptr_t kFirstPredefinedCursor = 32512;
constexpr std::uintptr_t kLastPredefinedCursor = 32651;

// Predefined cursors are resources of the system: any distinct non-null value will do.
struct SystemCursors {
    // One byte per id, 32651 - 32512 + 1 = 140 bytes, so each id gets its own address.
    char cursors[kLastPredefinedCursor - kFirstPredefinedCursor + 1];
} systemCursors;

}  // namespace

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // All argument checks run before the registry lock is taken: a missing descriptor, a cbSize
    // other than this build's WNDCLASSEXA size, a null procedure, a null or empty name and
    // negative extra-byte counts.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpszClassName[0] == '\0' || windowClass->cbClsExtra < 0 ||
        windowClass->cbWndExtra < 0) {
        return Fail<ATOM>(ERROR_INVALID_PARAMETER, 0);
    }
    // Injected failure is checked after the argument checks, so bad arguments still report
    // ERROR_INVALID_PARAMETER.
    if (ShouldFail(Fault::RegisterClass)) {
        return Fail<ATOM>(ERROR_NOT_ENOUGH_MEMORY, 0);
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Lookup and insert happen under one lock, so two threads registering the same name cannot
    // both succeed.
    if (registry.FindClass(windowClass->lpszClassName) != nullptr) {
        return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS, 0);
    }
    // Only the name, atom and window procedure are kept; the style, extra bytes, cursor, brush and
    // icons are not stored.
    WindowClass& added = registry.classes[ClassKey(windowClass->lpszClassName)];
    added.name = windowClass->lpszClassName;
    // The % binds tighter than +, so atoms run from 0xC000 to 0xFFFF. The first registration gets
    // 0xC000, and the 0x4001st wraps back to it.
    added.atom = static_cast<ATOM>(0xC000 + registry.atomsGiven++ % 0x4000);  // class atoms' range
    added.windowProc = windowClass->lpfnWndProc;
    return added.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    WindowClass* windowClass = registry.FindClass(className);
    if (windowClass == nullptr) {
        return Fail<BOOL>(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    }
    // A class stays registered while its windowCount is above zero.
    if (windowClass->windowCount > 0) {
        return Fail<BOOL>(ERROR_CLASS_HAS_WINDOWS, FALSE);
    }
    registry.classes.erase(ClassKey(className));
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD, int, int, int width, int height,
                            HWND parent, HMENU, HINSTANCE, LPVOID) {
    // Position, styles, menu, instance and creation parameter are ignored; only negative sizes are
    // refused.
    if (width < 0 || height < 0) {
        return Fail<HWND>(ERROR_INVALID_PARAMETER, nullptr);
    }
    if (ShouldFail(Fault::CreateWindow)) {
        return Fail<HWND>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    }
    ThreadState& thread = CurrentThread();
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A non-null parent must be a live window, while a null parent is allowed.
    if (parent != nullptr && registry.FindWindow(parent) == nullptr) {
        return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    }
    WindowClass* windowClass = registry.FindClass(className);
    if (windowClass == nullptr) {
        return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    }
    ++windowClass->windowCount;
    const auto window = FromKey<HWND>(registry.NewHandle());
    Window& added = registry.windows[Key(window)];
    added.classKey = ClassKey(className);
    added.owner = std::this_thread::get_id();
    // The device context is a second handle from the same counter, and dcWindows maps it back to
    // the window.
    added.dc = FromKey<HDC>(registry.NewHandle());
    registry.dcWindows[Key(added.dc)] = Key(window);
    thread.ownsWindows = true;
    return window;
}

BOOL WINAPI DestroyWindow(HWND window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Window* record = registry.FindWindow(window);
    if (record == nullptr) {
        return Fail<BOOL>(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    }
    // Only the thread that created a window may destroy it.
    if (record->owner != std::this_thread::get_id()) {
        return Fail<BOOL>(ERROR_ACCESS_DENIED, FALSE);
    }
    registry.EraseWindow(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.FindWindow(window) != nullptr ? TRUE : FALSE;
}

// Every window has one device context of its own, valid for the window's life.
HDC WINAPI GetDC(HWND window) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Window* record = registry.FindWindow(window);
    if (record == nullptr) {
        return Fail<HDC>(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    }
    // Each call returns the window's single dc and only raises its count; ReleaseDC takes one
    // count back.
    ++record->dcReferences;
    return record->dc;
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Window* record = registry.FindWindow(window);
    // A mismatched dc, an unknown window or a release with no outstanding GetDC returns 0 without
    // going through Fail, and leaves the count unchanged, so it never drops below zero.
    if (record == nullptr || record->dc != dc || record->dcReferences == 0) {
        return 0;
    }
    --record->dcReferences;
    return 1;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    const auto id = reinterpret_cast<std::uintptr_t>(cursorName);
    // Only predefined cursors are served: instance must be null and the name an integer id in
    // range, as MAKEINTRESOURCEA(32512) gives.
    if (instance != nullptr || id < kFirstPredefinedCursor || id > kLastPredefinedCursor) {
        return Fail<HCURSOR>(ERROR_INVALID_PARAMETER, nullptr);
    }
    // The same id always yields the same handle; for example, 32512 gives the address of
    // cursors[0].
    return reinterpret_cast<HCURSOR>(&systemCursors.cursors[id - kFirstPredefinedCursor]);
}

// No message is handled, and every call returns 0.
LRESULT CALLBACK DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

}  // extern "C"
