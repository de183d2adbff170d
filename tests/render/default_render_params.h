// Render parameters for tests that draw the noise directly: every value field at the effect's
// default, except an evolution that is not 0. Layers are left as they are.
#pragma once

#include "effect/render_params.h"

namespace render_test {

void SetDefaults(RenderParams& p);

}  // namespace render_test
