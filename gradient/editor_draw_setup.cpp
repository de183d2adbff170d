/*
 * Helpers for drawing the gradient control. DrawbotSuitesScope pairs acquiring the Drawbot suites
 * with releasing them, either through Release, which reports the release error, or at destruction
 * as a fallback. Each other function acquires a host suite, asks one thing of it and releases it.
 * They answer the drawing reference, the UI colours converted to Drawbot's 0..1 floats, and the
 * pixel layout the supplier both prefers and supports.
 */
#include "gradient/editor_draw_setup.h"

#include "sdk/AEFX_SuiteHelper.h"

DrawbotSuitesScope::DrawbotSuitesScope(PF_InData* in_data, PF_OutData* out_data)
    : in_data_(in_data), out_data_(out_data) {}

// Covers early returns; after Release, held_ is false, so nothing is released twice.
DrawbotSuitesScope::~DrawbotSuitesScope() {
    if (held_) {
        AEFX_ReleaseDrawbotSuites(in_data_, out_data_);
    }
}

PF_Err DrawbotSuitesScope::Acquire() {
    const PF_Err err = AEFX_AcquireDrawbotSuites(in_data_, out_data_, &suites_);
    // Only a successful acquire is later released.
    held_ = err == PF_Err_NONE;
    return err;
}

// Clears held_ before releasing, so a failed release is not retried by the destructor.
PF_Err DrawbotSuitesScope::Release() {
    if (!held_) {
        return PF_Err_NONE;
    }
    held_ = false;
    return AEFX_ReleaseDrawbotSuites(in_data_, out_data_);
}

PF_Err GetDrawingReference(PF_InData* in_data, PF_OutData* out_data, PF_ContextH context,
                           DRAWBOT_DrawRef* reference) {
    void* suite = nullptr;
    PF_Err err = AEFX_AcquireSuite(in_data, out_data, kPFEffectCustomUISuite,
                                   kPFEffectCustomUISuiteVersion1, nullptr, &suite);
    if (err != PF_Err_NONE) {
        return err;
    }
    err = static_cast<PF_EffectCustomUISuite1*>(suite)->PF_GetDrawingReference(context, reference);
    // The reference is all this suite is for; failing to give it back changes nothing here.
    AEFX_ReleaseSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1,
                      nullptr);
    return err;
}

// Host colour channels run 0..65535; e.g. 32768 becomes about 0.5. Alpha is always opaque.
DRAWBOT_ColorRGBA ToDrawbotColour(const PF_App_Color& colour) {
    constexpr float scale = 1.0f / 65535.0f;
    return DRAWBOT_ColorRGBA{static_cast<float>(colour.red) * scale,
                             static_cast<float>(colour.green) * scale,
                             static_cast<float>(colour.blue) * scale, 1.0f};
}

PF_Err GetEditorColours(PF_InData* in_data, PF_OutData* out_data, EditorColours* colours) {
    void* suite = nullptr;
    PF_Err err =
        AEFX_AcquireSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion6, nullptr, &suite);
    if (err != PF_Err_NONE) {
        return err;
    }
    const auto* app = static_cast<PF_AppSuite6*>(suite);
    PF_App_Color background{};
    PF_App_Color text{};
    err = app->PF_AppGetBgColor(&background);
    if (err == PF_Err_NONE) {
        err = app->PF_AppGetColor(PF_App_Color_TEXT, &text);
    }
    if (err == PF_Err_NONE) {
        colours->background = ToDrawbotColour(background);
        colours->outline = ToDrawbotColour(text);
    }
    const PF_Err released =
        AEFX_ReleaseSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion6, nullptr);
    // An error from the colour getters wins over one from releasing the suite.
    return err != PF_Err_NONE ? err : released;
}

// ARGB is tried first and taken when it is both preferred and supported; otherwise BGRA must be
// both, or the answer is out of memory with layout left unchanged.
PF_Err ChoosePixelLayout(const DRAWBOT_SupplierSuite1* suite, DRAWBOT_SupplierRef supplier,
                         DRAWBOT_PixelLayout* layout) {
    DRAWBOT_Boolean prefers = 0;
    DRAWBOT_Boolean supports = 0;
    if (suite->PrefersPixelLayoutARGB(supplier, &prefers) != kSPNoError) {
        return PF_Err_OUT_OF_MEMORY;
    }
    if (prefers) {
        if (const SPErr err = suite->SupportsPixelLayoutARGB(supplier, &supports)) {
            return err;
        }
        if (!supports) {
            return PF_Err_OUT_OF_MEMORY;
        }
        *layout = kDRAWBOT_PixelLayout_32RGB;
        return PF_Err_NONE;
    }
    if (suite->PrefersPixelLayoutBGRA(supplier, &prefers) != kSPNoError || !prefers) {
        return PF_Err_OUT_OF_MEMORY;
    }
    if (const SPErr err = suite->SupportsPixelLayoutBGRA(supplier, &supports)) {
        return err;
    }
    if (!supports) {
        return PF_Err_OUT_OF_MEMORY;
    }
    *layout = kDRAWBOT_PixelLayout_32BGR;
    return PF_Err_NONE;
}
