// The general plug-in interface's suites used by effects.
#pragma once

#include "sdk/AE_Types.h"

typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion7 7
// A table of function pointers, reached like the effect suites through the name and version from
// SuiteTraits.
struct AEGP_UtilitySuite7 {
    A_Err (*AEGP_ReportInfo)(AEGP_PluginID plugin_id, const A_char* info_string);
    A_Err (*AEGP_ReportInfoUnicode)(AEGP_PluginID plugin_id, const A_u_short* info_string);
    A_Err (*AEGP_GetDriverPluginInitFuncVersion)(A_short* major, A_short* minor);
    A_Err (*AEGP_GetDriverImplementationVersion)(A_short* major, A_short* minor);
    A_Err (*AEGP_StartQuietErrors)(void* err_state);
    A_Err (*AEGP_EndQuietErrors)(A_Boolean report_quieted_errors, void* err_state);
    // buffer_size is the capacity of error_string.
    A_Err (*AEGP_GetLastErrorMessage)(A_long buffer_size, A_char* error_string, A_Err* error);
    A_Err (*AEGP_StartUndoGroup)(const A_char* undo_name);
    A_Err (*AEGP_EndUndoGroup)(void);
    // Writes the id through plugin_id; that id is the first argument of AEGP_ReportInfo and
    // AEGP_ReportInfoUnicode.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
};

#include "sdk/SuiteTraits.h"
KAVEL_SUITE_TRAITS(AEGP_UtilitySuite7, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7);
