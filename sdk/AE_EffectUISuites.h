// Suites that custom controls use: the drawing reference of an event's context, and the
// application's colours and colour picker.
#pragma once

#include "sdk/AE_EffectUI.h"
#include "sdk/DrawbotSuite.h"
#include "sdk/SuiteTraits.h"

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
struct PF_EffectCustomUISuite1 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH,
                                     DRAWBOT_DrawRef* referenceP0);
};

// An application colour: 16 bits per channel, 65535 is full intensity.
struct PF_App_Color {
    A_u_short red, green, blue;
};

enum {
    PF_App_Color_NONE = -1,
    PF_App_Color_FRAME = 0,
    PF_App_Color_FILL = 1,
    PF_App_Color_TEXT = 2,
};
typedef A_long PF_App_ColorType;

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion6 6
struct PF_AppSuite6 {
    PF_Err (*PF_AppGetBgColor)(PF_App_Color* bg_colorP);
    PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color* app_colorP);
    // Shows the host's colour picker; answers PF_Interrupt_CANCEL when the user cancels.
    PF_Err (*PF_AppColorPickerDialog)(const A_char* dialog_title,
                                      const PF_PixelFloat* sample_colorP,
                                      PF_Boolean use_ws_to_monitor_xform,
                                      PF_PixelFloat* result_colorP);
};

KAVEL_SUITE_TRAITS(PF_EffectCustomUISuite1, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1);
KAVEL_SUITE_TRAITS(PF_AppSuite6, kPFAppSuite, kPFAppSuiteVersion6);
