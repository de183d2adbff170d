// Internal side of platform_faults.h: each step asks whether it is to fail.
#pragma once

#include "platform/platform_faults.h"

namespace kavel_platform {

// True when the step is armed to fail; consumes one armed call.
bool ShouldFail(Fault fault);

}  // namespace kavel_platform
