/*
 * Makes the hidden window, device context and WGL context that GL work runs on. OpenContext
 * registers a uniquely numbered window class, makes a window, takes its DC and calls
 * CreateWglContext. That sets a pixel format and makes either a legacy context, which also stores
 * the ARB entry points, or a 3.3 context made through wglCreateContextAttribsARB that shares
 * objects with another. The legacy path must run first, since the shared path needs the stored
 * pointer. On failure everything made so far is released and the exception rethrown.
 */
#include <cstring>
#include <string>

#include "gl/gl_base.h"
#include "platform/wglext.h"

namespace AESDK_OpenGL {

// Gives each window class a distinct number across threads; fetch_add hands out 0, 1, 2 and so on,
// so concurrent opens never register the same name.
std::atomic<std::int32_t> WindowClassCounter{0};

namespace {

// Found while the common context is made; read whenever a render context is made. Atomic
// because a render whose share source has no context takes the common path too.
std::atomic<PFNWGLGETEXTENSIONSSTRINGARBPROC> GetExtensionsStringArb{nullptr};
std::atomic<PFNWGLCREATECONTEXTATTRIBSARBPROC> CreateContextAttribsArb{nullptr};

// wglGetProcAddress answers a generic PROC; casting through a plain function pointer turns it into
// the typed entry point.
template <typename Function>
Function LookUp(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

// Deletes a context made by CreateWglContext unless it is handed to the caller.
class NewContext {
  public:
    explicit NewContext(HGLRC context) : context_(context) {}
    // Deletes the context unless release was called, so each throw below leaves no context behind.
    ~NewContext() {
        if (context_ != nullptr) {
            wglDeleteContext(context_);
        }
    }
    NewContext(const NewContext&) = delete;
    NewContext& operator=(const NewContext&) = delete;
    HGLRC get() const { return context_; }
    // Hands ownership to the caller; the destructor then does nothing.
    HGLRC release() {
        HGLRC context = context_;
        context_ = nullptr;
        return context;
    }

  private:
    HGLRC context_;
};

// The context is made current before the look-ups because wglGetProcAddress answers extension
// entry points only with a current context; the pointers it finds are kept for every later shared
// context.
HGLRC CreateLegacyContext(HDC dc) {
    NewContext context(wglCreateContext(dc));
    if (context.get() == nullptr || !wglMakeCurrent(dc, context.get())) {
        throw AESDK_OpenGL_Fault(1);
    }
    GetExtensionsStringArb = LookUp<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
    const PFNWGLGETEXTENSIONSSTRINGARBPROC getExtensionsString = GetExtensionsStringArb;
    if (getExtensionsString == nullptr) {
        throw AESDK_OpenGL_Fault(1);
    }
    // A plain substring search: WGL_ARB_create_context_profile alone also counts.
    const char* extensions = getExtensionsString(dc);
    if (extensions != nullptr && std::strstr(extensions, "WGL_ARB_create_context") != nullptr) {
        CreateContextAttribsArb =
            LookUp<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    }
    // Reads the stored pointer rather than a local, so one found by an earlier legacy open still
    // counts when this extension string lacks the name.
    if (CreateContextAttribsArb.load() == nullptr) {
        throw AESDK_OpenGL_Fault(1);
    }
    return context.release();
}

// Asks for a 3.3 context through a zero-terminated attribute list, makes it current, then shares
// shareContext's objects with it so textures made in either are visible to both.
HGLRC CreateSharedContext(HDC dc, HGLRC shareContext) {
    const PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = CreateContextAttribsArb;
    if (createContextAttribs == nullptr) {
        throw AESDK_OpenGL_Fault(1);
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                              0};
    NewContext context(createContextAttribs(dc, nullptr, attributes));
    if (context.get() == nullptr || !wglMakeCurrent(dc, context.get()) ||
        !wglShareLists(shareContext, context.get())) {
        throw AESDK_OpenGL_Fault(1);
    }
    return context.release();
}

// Releases, on the calling thread, what a failed OpenContext made, and empties the fields.
void ReleasePartlyOpened(AESDK_OpenGL_EffectCommonData& target) {
    // Released in the order context, DC, window, class: the DC belongs to the window, and a class
    // cannot be unregistered while a window of it exists.
    if (target.context != nullptr) {
        wglDeleteContext(target.context);
        target.context = nullptr;
    }
    if (target.dc != nullptr) {
        ReleaseDC(target.window, target.dc);
        target.dc = nullptr;
    }
    if (target.window != nullptr) {
        DestroyWindow(target.window);
        target.window = nullptr;
    }
    if (!target.windowClassName.empty()) {
        UnregisterClassA(target.windowClassName.c_str(), nullptr);
        target.windowClassName.clear();
    }
}

}  // namespace

// Productword X with counter value 3 gives the class AESDK_OpenGL_X_Win_Class3; the 8 by 8 window
// has no WS_VISIBLE style, so it is never shown. className is set before registering, so the
// caller can unregister it.
HWND CreateHiddenWindow(const std::string& productWord, std::string& className) {
    const std::int32_t number = WindowClassCounter.fetch_add(1);
    className = "AESDK_OpenGL_" + productWord + "_Win_Class" + std::to_string(number);

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);  // the host's executable
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground =
        static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH)));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = className.c_str();
    windowClass.hIconSm = nullptr;
    if (RegisterClassExA(&windowClass) == 0) {
        throw AESDK_OpenGL_Fault(1);
    }

    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, className.c_str(),
                                  "OpenGL-using FBOs in AE", 0, 0, 0, 8, 8, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr) {
        UnregisterClassA(className.c_str(), nullptr);
        throw AESDK_OpenGL_Fault(1);
    }
    return window;
}

// A window's DC takes a pixel format only once, so this runs once per new window; a null
// shareContext chooses the legacy path.
HGLRC CreateWglContext(HDC dc, HGLRC shareContext) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;  // single-buffered
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    const int format = ChoosePixelFormat(dc, &descriptor);
    if (format == 0 || !SetPixelFormat(dc, format, &descriptor)) {
        throw AESDK_OpenGL_Fault(1);
    }
    return shareContext == nullptr ? CreateLegacyContext(dc)
                                   : CreateSharedContext(dc, shareContext);
}

void OpenContext(AESDK_OpenGL_EffectCommonData& target,
                 const AESDK_OpenGL_EffectCommonData* shareFrom) {
    try {
        target.window = CreateHiddenWindow("Kavel", target.windowClassName);
        target.dc = GetDC(target.window);
        if (target.dc == nullptr) {
            throw AESDK_OpenGL_Fault(1);
        }
        const HGLRC shareContext = shareFrom != nullptr ? shareFrom->context : nullptr;
        target.context = CreateWglContext(target.dc, shareContext);
        wglMakeCurrent(target.dc, target.context);  // already current
        PrintGLInfo();
    } catch (...) {
        ReleasePartlyOpened(target);
        throw;
    }
}

}  // namespace AESDK_OpenGL
