// Process-wide GL data and one render context per render thread.
#pragma once

#include "sdk/AE_Types.h"

PF_Err CreateCommonData();
PF_Err ReleaseRenderContexts();
