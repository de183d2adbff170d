// SDK helpers that acquire and release a single suite for a command and report a
// failure to the user through the output record's message.
#pragma once

#include "sdk/AE_Effect.h"

// Acquires `name`/`version` into *suitePP. On failure writes `error_stringPC` (or a
// default text) into out_data->return_msg, sets PF_OutFlag_DISPLAY_ERROR_MESSAGE and
// answers PF_Err_BAD_CALLBACK_PARAM.
PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_stringPC, void** suitePP);

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_stringPC);

// Writes a message for the user and asks the host to show it.
void AEFX_ReportError(PF_OutData* out_data, const char* message);
