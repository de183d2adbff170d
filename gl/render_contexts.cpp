#include "gl/render_contexts.h"

// Placeholders until the GL layer lands: nothing to make or release yet.
PF_Err CreateCommonData() {
    return PF_Err_NONE;
}
PF_Err ReleaseRenderContexts() {
    return PF_Err_NONE;
}
