// Registration: the host calls the module's registration export when it scans for
// plug-ins, and the module describes itself through the callback it is given.
#pragma once

#include "sdk/AE_Types.h"

// Only declared, because this header uses it only through a pointer.
struct SPBasicSuite;
typedef void* PF_PluginDataPtr;

typedef PF_Err (*PF_PluginDataCB2)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                   const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                   const A_u_char* inEntryPointNameZ, A_long inEffectKind,
                                   A_long inAEVersionMajor, A_long inAEVersionMinor,
                                   A_long inReservedInfo);

// The module's registration export. It must hand inPtr back as the first argument of each call it
// makes to inPluginDataCallBackPtr.
typedef PF_Err (*PF_PluginDataEntryFunc)(PF_PluginDataPtr inPtr,
                                         PF_PluginDataCB2 inPluginDataCallBackPtr,
                                         SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                         const char* inHostVersion);

// Calls the callback through CBPTR and yields its PF_Err. The strings are cast from char to const
// A_u_char*, so string literals can be passed, and KIND moves after ENTRY:
// PF_REGISTER_EFFECT_EXT2(p, cb, "N", "M", "C", k, "E", 1, 2, 0) calls cb(p, "N", "M", "C", "E",
// k, 1, 2, 0). reinterpret_cast limits the macro to C++.
#define PF_REGISTER_EFFECT_EXT2(INPTR, CBPTR, NAME, MATCHNAME, CATEGORY, KIND, ENTRY, VMAJ, VMIN, \
                                RESERVED)                                                         \
    (*(CBPTR))((INPTR), reinterpret_cast<const A_u_char*>(NAME),                                  \
               reinterpret_cast<const A_u_char*>(MATCHNAME),                                      \
               reinterpret_cast<const A_u_char*>(CATEGORY),                                       \
               reinterpret_cast<const A_u_char*>(ENTRY), (KIND), (VMAJ), (VMIN), (RESERVED))
