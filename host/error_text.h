// The host's error codes in words, for messages to people.
#pragma once

#include <string>

#include "sdk/AE_Types.h"

namespace host {

// "error 4, out of memory"; codes the host does not define read "error N".
std::string ErrorText(PF_Err err);

}  // namespace host
