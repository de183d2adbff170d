// The module's two exported entry points.
#pragma once

#include "sdk/AE_Effect.h"
#include "sdk/AE_PluginData.h"

// Called by the host to register the effect; the suite pointer and the host name and version are
// not used.
DllExport PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr,
                                         PF_PluginDataCB2 inPluginDataCallBackPtr,
                                         SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                         const char* inHostVersion);

// Called for every command; a failure inside is answered as an error code.
DllExport PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                            PF_ParamDef* params[], PF_LayerDef* output, void* extra);
