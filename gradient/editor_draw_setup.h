// What drawing a gradient control asks of the host before it draws: the drawing reference,
// the panel's colours and the pixel layout of the bar image.
#pragma once

#include "sdk/AEFX_DrawbotSuites.h"
#include "sdk/AE_EffectUISuites.h"
#include "sdk/DrawbotSuite.h"

struct EditorColours {
    DRAWBOT_ColorRGBA background;
    DRAWBOT_ColorRGBA outline;  // the application's text colour
};

// Holds the four Drawbot suites of one draw event; gives them back when the scope ends.
class DrawbotSuitesScope {
  public:
    DrawbotSuitesScope(PF_InData* in_data, PF_OutData* out_data);
    ~DrawbotSuitesScope();
    DrawbotSuitesScope(const DrawbotSuitesScope&) = delete;
    DrawbotSuitesScope& operator=(const DrawbotSuitesScope&) = delete;

    PF_Err Acquire();
    PF_Err Release();
    const AEFX_DrawbotSuitesRec& Suites() const { return suites_; }

  private:
    PF_InData* in_data_;
    PF_OutData* out_data_;
    AEFX_DrawbotSuitesRec suites_{};
    bool held_ = false;
};

// The drawing reference of the event's context, through the custom UI suite.
PF_Err GetDrawingReference(PF_InData* in_data, PF_OutData* out_data, PF_ContextH context,
                           DRAWBOT_DrawRef* reference);

// An application colour as Drawbot floats: 65535 is 1.0, alpha is 1.0.
DRAWBOT_ColorRGBA ToDrawbotColour(const PF_App_Color& colour);

// The background and outline colours, through the application suite.
PF_Err GetEditorColours(PF_InData* in_data, PF_OutData* out_data, EditorColours* colours);

// The layout the supplier both prefers and supports, ARGB asked first; 4 when there is none.
PF_Err ChoosePixelLayout(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier,
                         DRAWBOT_PixelLayout* layout);
