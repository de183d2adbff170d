// The GL binding's view of the current context: every GL call of the effect goes through the
// binding, which must be told when a context becomes current.
#pragma once

namespace AESDK_OpenGL {

// Registers the context current on the calling thread with the binding (entry points resolved
// lazily) and makes it the binding's current one.
void InitializeBindingForCurrentContext();

// Switches the binding to the context current on the calling thread.
void UseCurrentContextInBinding();

}  // namespace AESDK_OpenGL
