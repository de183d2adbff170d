#include "resources/pipl.h"

// The resource lives in a section of its own so that a host can read it from the file
// before it loads the module.
extern "C" __attribute__((section(".pipl"), used, visibility("default")))
const std::array<uint8_t, pipl::ResourceSize>
    KavelPiPL = pipl::Build();
