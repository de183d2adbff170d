// The part of the Win32 and WGL interface that the effect uses, implemented by the platform
// stand-in (libkavel_platform) on EGL. On Windows this header is <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
// Default visibility exports these functions from the shared library even when it is built with
// hidden visibility by default.
#define KAVEL_PLATFORM_API __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned char BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;
typedef WORD ATOM;
typedef char CHAR;
typedef const CHAR* LPCSTR;
typedef CHAR* LPSTR;
typedef void* LPVOID;
// The pointer-sized types follow std::uintptr_t and std::intptr_t, so a pointer round-trips
// through WPARAM, LPARAM or LRESULT.
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::intptr_t LRESULT;
typedef std::intptr_t INT_PTR;

#ifndef TRUE
// The guard keeps a definition that another header already made.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Each handle is a pointer to its own one-field struct, so HWND, HDC and the rest are distinct
// types, and passing one where another is expected fails to compile.
#define KAVEL_DECLARE_HANDLE(name) \
    struct name##__ {              \
        int unused;                \
    };                             \
    typedef struct name##__* name

KAVEL_DECLARE_HANDLE(HWND);
KAVEL_DECLARE_HANDLE(HDC);
KAVEL_DECLARE_HANDLE(HGLRC);
KAVEL_DECLARE_HANDLE(HINSTANCE);
KAVEL_DECLARE_HANDLE(HICON);
KAVEL_DECLARE_HANDLE(HCURSOR);
KAVEL_DECLARE_HANDLE(HBRUSH);
KAVEL_DECLARE_HANDLE(HMENU);
KAVEL_DECLARE_HANDLE(HGDIOBJ);
// HMODULE is the same type as HINSTANCE, so the two convert freely.
typedef HINSTANCE HMODULE;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// PROC is a generic function pointer; callers cast it to the real type, such as the typedefs in
// wglext.h.
typedef INT_PTR(WINAPI* PROC)(void);

// The macro truncates the id to 16 bits and then widens it to a pointer value. For example,
// MAKEINTRESOURCEA(0x17F00) becomes (LPSTR)0x7F00, which is 32512.
#define MAKEINTRESOURCEA(i) \
    (reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// CS_ flags are ORed into WNDCLASSEXA::style, which RegisterClassExA accepts but does not store.
#define CS_OWNDC 0x0020

// Extended window styles.
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_APPWINDOW 0x00040000L

// Predefined cursors and stock objects.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
// These are indices for GetStockObject.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4

// Pixel format descriptor flags and types.
#define PFD_DOUBLEBUFFER 0x00000001
// PFD_ flags are ORed into dwFlags; for example, 0x01 | 0x04 | 0x20 = 0x25 describes a
// double-buffered OpenGL window format. iPixelType takes PFD_TYPE_RGBA or PFD_TYPE_COLORINDEX.
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

// Error codes reported through GetLastError.
#define ERROR_SUCCESS 0L
// These are the codes that the failing paths use, such as ERROR_CLASS_HAS_WINDOWS from
// UnregisterClassA.
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BUSY 170L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_PIXEL_FORMAT 2000L

typedef struct tagWNDCLASSEXA {
    // cbSize must equal sizeof(WNDCLASSEXA), and RegisterClassExA refuses any other value.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    // The class name is required and must not be empty; it is the registry key for the class.
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

extern "C" {

// kernel32
KAVEL_PLATFORM_API HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
KAVEL_PLATFORM_API DWORD WINAPI GetLastError(void);
KAVEL_PLATFORM_API void WINAPI SetLastError(DWORD error);

// user32
KAVEL_PLATFORM_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
KAVEL_PLATFORM_API BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
KAVEL_PLATFORM_API HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                               DWORD style, int x, int y, int width, int height,
                                               HWND parent, HMENU menu, HINSTANCE instance,
                                               LPVOID param);
KAVEL_PLATFORM_API BOOL WINAPI DestroyWindow(HWND window);
KAVEL_PLATFORM_API BOOL WINAPI IsWindow(HWND window);
KAVEL_PLATFORM_API HDC WINAPI GetDC(HWND window);
KAVEL_PLATFORM_API int WINAPI ReleaseDC(HWND window, HDC dc);
KAVEL_PLATFORM_API HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
KAVEL_PLATFORM_API LRESULT CALLBACK DefWindowProcA(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam);

// gdi32
KAVEL_PLATFORM_API HGDIOBJ WINAPI GetStockObject(int object);
KAVEL_PLATFORM_API int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
KAVEL_PLATFORM_API BOOL WINAPI SetPixelFormat(HDC dc, int format,
                                              const PIXELFORMATDESCRIPTOR* descriptor);
KAVEL_PLATFORM_API int WINAPI GetPixelFormat(HDC dc);

// opengl32
KAVEL_PLATFORM_API HGLRC WINAPI wglCreateContext(HDC dc);
KAVEL_PLATFORM_API BOOL WINAPI wglDeleteContext(HGLRC context);
KAVEL_PLATFORM_API BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC context);
KAVEL_PLATFORM_API HGLRC WINAPI wglGetCurrentContext(void);
KAVEL_PLATFORM_API HDC WINAPI wglGetCurrentDC(void);
KAVEL_PLATFORM_API PROC WINAPI wglGetProcAddress(LPCSTR name);
KAVEL_PLATFORM_API BOOL WINAPI wglShareLists(HGLRC source, HGLRC target);

}  // extern "C"
