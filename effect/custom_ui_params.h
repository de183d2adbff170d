// The parameter indices whose interface events belong to the gradient editor.
#pragma once

#include "sdk/AE_Types.h"

// Built on first use (thread-safe); a failed build is retried by the next call.
bool IsCustomUiParam(A_long param_index);
void BuildCustomUiParams();
