// Test inspection of the platform stand-in's registries. Only tests include this header.
#pragma once

#include <cstddef>

#include "platform/windows.h"

namespace kavel_platform {

KAVEL_PLATFORM_API std::size_t LiveWindowCount();
KAVEL_PLATFORM_API std::size_t RegisteredClassCount();
KAVEL_PLATFORM_API std::size_t LiveContextCount();
KAVEL_PLATFORM_API bool IsClassRegistered(LPCSTR className);

KAVEL_PLATFORM_API bool IsContext(HGLRC context);

// True when both contexts exist and objects made in one are visible in the other.
KAVEL_PLATFORM_API bool ShareObjects(HGLRC first, HGLRC second);

// True when the context exists and is current on some thread.
KAVEL_PLATFORM_API bool IsCurrentOnAnyThread(HGLRC context);

}  // namespace kavel_platform
