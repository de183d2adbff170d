// The effect's OpenGL contexts: the process-wide common data with its legacy context, the
// per-render-thread render data with its 3.3 context, the fault the GL layer throws, and the
// scope guard that gives the host its own context back.
#pragma once

#include <glbinding/gl/types.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "gl/program_cache.h"
#include "platform/windows.h"

namespace AESDK_OpenGL {

struct AESDK_OpenGL_EffectCommonData {
    AESDK_OpenGL_EffectCommonData() = default;
    AESDK_OpenGL_EffectCommonData(const AESDK_OpenGL_EffectCommonData&) = delete;
    AESDK_OpenGL_EffectCommonData& operator=(const AESDK_OpenGL_EffectCommonData&) = delete;
    // Deletes the context and releases the device context and window class.
    virtual ~AESDK_OpenGL_EffectCommonData();

    // Makes this data's context current on the calling thread and switches the binding to it.
    void MakeRenderContextCurrent();

    bool initialized = false;  // set by the smart render once a render data is opened
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    std::string windowClassName;
};

struct AESDK_OpenGL_EffectRenderData : public AESDK_OpenGL_EffectCommonData {
    AESDK_OpenGL_EffectRenderData() = default;
    // Deletes the GL objects in this data's own context, then the context itself.
    ~AESDK_OpenGL_EffectRenderData() override;

    // 0: not made yet.
    gl::GLuint framebuffer = 0;
    std::int32_t targetWidth = 0;
    std::int32_t targetHeight = 0;
    // The noise program of the current frame, one of noisePrograms.
    gl::GLuint noiseProgram = 0;
    gl::GLuint blurProgram = 0;
    gl::GLuint outputProgram = 0;
    gl::GLuint noiseTexture = 0;
    gl::GLuint reducedTexture = 0;
    gl::GLuint outputTexture = 0;
    gl::GLuint screenQuadVao = 0;
    gl::GLuint screenQuadVbo = 0;
    gl::GLuint layerQuadVao = 0;
    gl::GLuint layerQuadVbo = 0;
    // The noise programs built so far, one per combination of switch values.
    ProgramCache noisePrograms;
};

// Thrown by value. 1: window, pixel format or context; 3: incomplete frame buffer; 6: shader
// compile or program link; 7: texture storage the context could not make.
class AESDK_OpenGL_Fault {
  public:
    explicit AESDK_OpenGL_Fault(int faultCode) : code(faultCode) {}
    std::int32_t code;
};

// Saves the context and device context current on construction and makes them current again on
// destruction, unless they still are. Restore failures are ignored.
class SavedWglContext {
  public:
    SavedWglContext();
    ~SavedWglContext();
    SavedWglContext(const SavedWglContext&) = delete;
    SavedWglContext& operator=(const SavedWglContext&) = delete;

    HDC savedDc = nullptr;
    HGLRC savedContext = nullptr;
};

// The number in the next hidden window's class name.
extern std::atomic<std::int32_t> WindowClassCounter;

// Gives target a hidden window, its device context and a context, current on the calling thread
// afterwards: a legacy context when shareFrom is null or has no context, else a 3.3 context in
// shareFrom's share group. Throws AESDK_OpenGL_Fault 1 and then leaves target as it was.
void OpenContext(AESDK_OpenGL_EffectCommonData& target,
                 const AESDK_OpenGL_EffectCommonData* shareFrom);

// Registers a class named "AESDK_OpenGL_<productWord>_Win_Class<n>" (stored in className before
// registering) and creates a hidden 8 x 8 window of it. Throws AESDK_OpenGL_Fault 1.
HWND CreateHiddenWindow(const std::string& productWord, std::string& className);

// Sets dc's pixel format and returns a new context, current on the calling thread. Without a
// share context: a legacy context, and the WGL extension entry points are looked up. With one: a
// 3.3 context joined to shareContext's share group. Throws AESDK_OpenGL_Fault 1.
HGLRC CreateWglContext(HDC dc, HGLRC shareContext);

// Sets up the binding for the context current on the calling thread and writes the diagnostic
// lines to standard output.
void PrintGLInfo();

}  // namespace AESDK_OpenGL
