/*
 * Checks the platform's windowing layer. Class names are matched regardless of case. Incomplete
 * class descriptions are refused. A class cannot be unregistered while any window of it exists. A
 * window belongs to the thread that created it, ends with that thread, and only that thread may
 * destroy it. A device context belongs to its window, takes one pixel format, and becomes invalid
 * with the window. Each test registers its own class name and unregisters it before returning, so
 * tests do not see each other's classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/platform_state.h"
#include "platform/windows.h"

namespace {

// Builds a complete, valid class description; tests then break one field of it.
WNDCLASSEXA ClassNamed(const char* name) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    return windowClass;
}

// Creates an 8x8 window of the named class with no style, owner or parameters.
HWND WindowOf(const char* className) {
    return CreateWindowExA(0, className, "", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowClasses, NamesAreUniqueWithoutRegardToCase) {
    const WNDCLASSEXA windowClass = ClassNamed("RegistryTestUnique");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    const WNDCLASSEXA sameName = ClassNamed("registrytestUNIQUE");
    // A name that differs only in case counts as the same class.
    EXPECT_EQ(RegisterClassExA(&sameName), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // Unregistering by yet another casing still finds the class.
    EXPECT_TRUE(UnregisterClassA("REGISTRYTESTUNIQUE", nullptr));
    EXPECT_FALSE(kavel_platform::IsClassRegistered("RegistryTestUnique"));
}

TEST(WindowClasses, IncompleteDescriptionsAreRefused) {
    WNDCLASSEXA wrongSize = ClassNamed("RegistryTestWrongSize");
    // cbSize must be the structure's size; 0 is one wrong value.
    wrongSize.cbSize = 0;
    WNDCLASSEXA noProcedure = ClassNamed("RegistryTestNoProcedure");
    noProcedure.lpfnWndProc = nullptr;
    WNDCLASSEXA noName = ClassNamed(nullptr);
    WNDCLASSEXA emptyName = ClassNamed("");
    for (const WNDCLASSEXA* windowClass : {&wrongSize, &noProcedure, &noName, &emptyName}) {
        EXPECT_EQ(RegisterClassExA(windowClass), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A null description is refused as well; only the return value is checked.
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
}

TEST(WindowClasses, CannotBeUnregisteredWhileAWindowOfTheClassExists) {
    const WNDCLASSEXA windowClass = ClassNamed("RegistryTestWithWindow");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = WindowOf("RegistryTestWithWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA("RegistryTestWithWindow", nullptr));
    // The class keeps its registration until its last window is destroyed; the second unregister
    // then finds nothing to remove.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("RegistryTestWithWindow", nullptr));
    EXPECT_FALSE(UnregisterClassA("RegistryTestWithWindow", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(Windows, NeedARegisteredClass) {
    EXPECT_EQ(WindowOf("RegistryTestNeverRegistered"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(Windows, BelongToTheirThreadAndEndWithIt) {
    const WNDCLASSEXA windowClass = ClassNamed("RegistryTestThreadWindow");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = nullptr;
    std::thread([&] { window = WindowOf("RegistryTestThreadWindow"); }).join();
    // The thread ended, and its window with it.
    EXPECT_FALSE(IsWindow(window));
    // Unregistering succeeds here only because the thread's exit destroyed the class's one window.
    EXPECT_TRUE(UnregisterClassA("RegistryTestThreadWindow", nullptr));
}

TEST(Windows, OnlyTheirOwnThreadMayDestroyThem) {
    const WNDCLASSEXA windowClass = ClassNamed("RegistryTestForeignDestroy");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = WindowOf("RegistryTestForeignDestroy");
    std::thread([&] {
        // A thread that did not create the window gets ERROR_ACCESS_DENIED and the window
        // survives.
        EXPECT_FALSE(DestroyWindow(window));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }).join();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(DestroyWindow(window));
    // A destroyed handle cannot be destroyed a second time.
    EXPECT_FALSE(DestroyWindow(window));
    UnregisterClassA("RegistryTestForeignDestroy", nullptr);
}

TEST(DeviceContexts, BelongToTheirWindowAndCarryItsPixelFormat) {
    const WNDCLASSEXA windowClass = ClassNamed("RegistryTestDc");
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = WindowOf("RegistryTestDc");
    HWND other = WindowOf("RegistryTestDc");
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Releasing a device context against a window that does not own it returns 0 and does not
    // release it.
    EXPECT_EQ(ReleaseDC(other, dc), 0);

    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    EXPECT_EQ(ChoosePixelFormat(dc, &descriptor), 0) << "no OpenGL asked for";
    descriptor.dwFlags |= PFD_SUPPORT_OPENGL;
    const int format = ChoosePixelFormat(dc, &descriptor);
    ASSERT_NE(format, 0);
    // A new device context starts with no pixel format.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    // Setting the same format again succeeds, but once a format is set a different one is refused.
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    EXPECT_FALSE(SetPixelFormat(dc, format + 1, &descriptor));
    EXPECT_EQ(GetPixelFormat(dc), format);

    // The first release returns 1 and a second release of the same handle returns 0.
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    DestroyWindow(window);
    // Once the window is destroyed its device context is invalid, and queries fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DestroyWindow(other);
    UnregisterClassA("RegistryTestDc", nullptr);
}

TEST(SystemResources, PredefinedOnesExist) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // Only the running module is known: a null name gives its handle, while any other module name
    // gives null.
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    // Each stock object has its own handle.
    EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
}

}  // namespace
