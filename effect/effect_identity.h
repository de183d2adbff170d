// The effect's identity: the one definition from which the registration export, the
// global set-up's answer and the property resource are all made.
#pragma once

#include "sdk/AE_Effect.h"

inline constexpr char EffectName[] = "Kavel";
inline constexpr char EffectMatchName[] = "Toskarin Kavel";
inline constexpr char EffectCategory[] = "Toskarin";
inline constexpr char EffectEntryPointName[] = "EffectMain";

inline constexpr A_long EffectKind = PF_FourCC("eFKT");  // a filter effect
inline constexpr A_short EffectApiVersionMajor = 13;
inline constexpr A_short EffectApiVersionMinor = 27;
inline constexpr A_long EffectReservedInfo = 8;
inline constexpr A_short PropertyListVersionMajor = 2;
inline constexpr A_short PropertyListVersionMinor = 0;
inline constexpr A_short EffectInfoFlags = 0;

inline constexpr A_u_long EffectVersion = PF_VERSION(1, 1, 4, PF_Stage_RELEASE, 0);

inline constexpr A_long EffectOutFlags = PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING |
                                         PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_PIX_INDEPENDENT |
                                         PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE;

inline constexpr A_long EffectOutFlags2 =
    PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE |
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;

// The About box shows a fixed "1.1", not the fix level of the version word.
inline constexpr int AboutVersionMajor = 1;
inline constexpr int AboutVersionMinor = 1;

static_assert(EffectVersion == 0x8A600);
static_assert(EffectOutFlags == 0x2008450);
static_assert(EffectOutFlags2 == 0x8801400);
