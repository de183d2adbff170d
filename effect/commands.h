// The command table: for every command value the handler that answers it.
#pragma once

#include <array>

#include "sdk/AE_Effect.h"

using CommandHandler = PF_Err (*)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                  PF_LayerDef* output, void* extra);

// Indexed by command value, 0 to PF_Cmd_NUM_CMDS - 1.
extern const std::array<CommandHandler, PF_Cmd_NUM_CMDS> CommandTable;

// Runs the handler of `cmd`; a value outside the table is answered 0.
PF_Err DispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra);
