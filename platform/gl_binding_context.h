// Stand-in only: the handle under which the GL binding (glbinding) keeps its entry points for the
// context current on the calling thread. glbinding cannot ask EGL which context is current, so
// it is told. On Windows the handle would be the current HGLRC itself.
#pragma once

#include <glbinding/ContextHandle.h>

#include "platform/windows.h"

// Every context of this stand-in maps to the same handle, and that handle's entry points are all
// resolved by the first call, before the handle is returned. Why, in facts measured here:
// - GL entry points are the GL dispatcher's process-wide stubs, which forward to whatever
//   context is current on the thread, so one entry-point table serves every context.
// - Registering a handle resizes every function's per-handle state without a lock while other
//   threads may call GL through it (a probe crashed about 1 run in 5), and each handle costs
//   about 43 KB that is never freed: one handle, registered once, avoids both.
// - With one handle shared by every thread, lazy resolution writes a function's state slot
//   (`initialized`, then `address`) on its first call, unlocked, while other render threads read
//   the same slot; a reader between the two stores gets a null address and the call is skipped.
//   Resolving every entry point at once on the first call (global set-up, before any render
//   thread exists) leaves the table read-only while frames are drawn.
// The handle is the same when nothing is current.
KAVEL_PLATFORM_API glbinding::ContextHandle CurrentGlBindingContext();
