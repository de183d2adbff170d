// Stand-in only: the handle under which the GL binding (glbinding) keeps its entry points for the
// context current on the calling thread. glbinding cannot ask EGL which context is current, so
// it is told. On Windows the handle would be the current HGLRC itself.
#pragma once

#include <glbinding/ContextHandle.h>

#include "platform/windows.h"

// Every context of this stand-in maps to the same handle. GL entry points here are the GL
// dispatcher's process-wide stubs, which forward to whatever context is current on the thread,
// so one entry-point table serves every context. Registering a handle per context would cost
// memory that the binding never frees, and would resize the binding's tables (without a lock)
// while other threads render through them. The handle is the same when nothing is current.
KAVEL_PLATFORM_API glbinding::ContextHandle CurrentGlBindingContext();
