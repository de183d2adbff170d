// The parameter tree as the host sees it after set-up, for people.
#pragma once

#include <ostream>

#include "host/instance.h"

namespace tool {

// One line per parameter, indented by group: index, id name, display name, type, disk id,
// ranges, default and the value at `seconds` (gradients by their printed text).
void PrintParamTree(const host::Instance& instance, std::ostream& out, double seconds = 0);

}  // namespace tool
