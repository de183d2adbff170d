#include "platform/gl_binding_context.h"

#include <glbinding/Binding.h>

#include <mutex>

namespace {

constexpr glbinding::ContextHandle kSharedHandle = 1;

}  // namespace

glbinding::ContextHandle CurrentGlBindingContext() {
    static std::once_flag resolved;
    // Later initialisations of the known handle are no-ops, so the callers' lazy requests keep
    // this table as resolved here.
    std::call_once(resolved, [] {
        glbinding::Binding::initialize(kSharedHandle, /*useContext=*/true,
                                       /*resolveFunctions=*/true);
    });
    return kSharedHandle;
}
