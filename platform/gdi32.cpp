// Stock objects and pixel formats. The stand-in offers one pixel format: RGBA, 8 bits per
// channel, 24 depth and 8 stencil bits, OpenGL on a window.
#include "platform/faults.h"
#include "platform/registry.h"
#include "platform/windows.h"

using namespace kavel_platform;

namespace {

constexpr int kOnlyPixelFormat = 1;
constexpr int kStockObjectCount = 20;

// Twenty distinct bytes give each stock object index its own fixed address to use as a handle; the
// bytes are never read.
struct StockObjects {
    char objects[kStockObjectCount];
} stockObjects;

// Choosing and setting share this check: nSize must equal the struct's size and nVersion must be
// 1.
bool IsValidDescriptor(const PIXELFORMATDESCRIPTOR* descriptor) {
    return descriptor != nullptr && descriptor->nSize == sizeof(PIXELFORMATDESCRIPTOR) &&
           descriptor->nVersion == 1;
}

}  // namespace

extern "C" {

HGDIOBJ WINAPI GetStockObject(int object) {
    // An index outside 0..19 returns null without setting the last error.
    if (object < 0 || object >= kStockObjectCount) {
        return nullptr;
    }
    return reinterpret_cast<HGDIOBJ>(&stockObjects.objects[object]);
}

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!IsValidDescriptor(descriptor)) {
        return Fail<int>(ERROR_INVALID_PARAMETER, 0);
    }
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Only a device context registered to a window is accepted. The lock is dropped once the
        // handle is checked, since nothing after it reads the registry.
        if (registry.FindDcWindow(dc) == nullptr) {
            return Fail<int>(ERROR_INVALID_HANDLE, 0);
        }
    }
    // Every OpenGL RGBA request maps to format 1, whatever colour, depth or stencil bits it asks
    // for.
    if ((descriptor->dwFlags & PFD_SUPPORT_OPENGL) == 0 ||
        descriptor->iPixelType != PFD_TYPE_RGBA || ShouldFail(Fault::ChoosePixelFormat)) {
        return Fail<int>(ERROR_INVALID_PIXEL_FORMAT, 0);
    }
    return kOnlyPixelFormat;
}

// A window's pixel format can be set once; setting the same one again succeeds.
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!IsValidDescriptor(descriptor)) {
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
    }
    // The fault is checked before the lookup, so an armed fault fails even for an unknown device
    // context.
    if (ShouldFail(Fault::SetPixelFormat)) {
        return Fail<BOOL>(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Window* window = registry.FindDcWindow(dc);
    if (window == nullptr) {
        return Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
    }
    // A fresh window at 0 takes 1, and setting 1 again succeeds. Format 2 fails always, and so
    // would any other format once 1 is set.
    if (format != kOnlyPixelFormat || (window->pixelFormat != 0 && window->pixelFormat != format)) {
        return Fail<BOOL>(ERROR_INVALID_PIXEL_FORMAT, FALSE);
    }
    window->pixelFormat = format;
    return TRUE;
}

int WINAPI GetPixelFormat(HDC dc) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Window* window = registry.FindDcWindow(dc);
    if (window == nullptr) {
        return Fail<int>(ERROR_INVALID_HANDLE, 0);
    }
    // 0 until SetPixelFormat has succeeded on the window.
    return window->pixelFormat;
}

}  // extern "C"
