// Draw events of a gradient control: background, gradient bar, stop markers.
#include "gradient/editor_draw_setup.h"
#include "gradient/editor_painter.h"
#include "gradient/editor_value.h"
#include "gradient/gradient_editor.h"

// Handles a draw event for the gradient control. It locks the parameter's value, acquires the
// Drawbot suites, and gets the drawing reference, supplier, surface and the host's colours. Only
// in the control area does it then paint background, bar and markers with an EditorPainter. Each
// step runs only if every step before it succeeded, yet the painter and suites are released in any
// case, and the first error wins over release errors. The event is marked handled only when
// everything succeeded.
PF_Err DrawGradientEditor(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef*, PF_EventExtra* event) {
    PF_ParamDef& param = EditedParam(params, *event);
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    LockedHandle value(suites, param.u.arb_d.value);

    DrawbotSuitesScope drawbot(in_data, out_data);
    PF_Err err = drawbot.Acquire();
    if (err != PF_Err_NONE) {
        return err;
    }
    const AEFX_DrawbotSuitesRec& db = drawbot.Suites();
    DRAWBOT_DrawRef reference = nullptr;
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    EditorColours colours{};
    err = GetDrawingReference(in_data, out_data, event->contextH, &reference);
    if (err == PF_Err_NONE) {
        err = db.drawbot_suiteP->GetSupplier(reference, &supplier);
    }
    if (err == PF_Err_NONE) {
        err = db.drawbot_suiteP->GetSurface(reference, &surface);
    }
    if (err == PF_Err_NONE) {
        err = GetEditorColours(in_data, out_data, &colours);
    }

    // Outside the control area nothing is painted, but the suites are still released, and the
    // event is marked handled if setup succeeded.
    if (event->effect_win.area == PF_EA_CONTROL) {
        EditorPainter painter(db, supplier, surface,
                              EditorGeometry(event->effect_win.current_frame));
        if (err == PF_Err_NONE) {
            err = painter.DrawBackground(colours.background);
        }
        DRAWBOT_PixelLayout layout = kDRAWBOT_PixelLayout_32RGB;
        // Nothing more is drawn after a failure so far; the event then answers out of memory.
        err = err != PF_Err_NONE ? PF_Err_OUT_OF_MEMORY
                                 : ChoosePixelLayout(db.supplier_suiteP, supplier, &layout);
        if (err == PF_Err_NONE) {
            err = painter.DrawBar(suites, value, layout);
        }
        if (err == PF_Err_NONE) {
            err = painter.DrawMarkers(value, colours.outline);
        }
        // Released regardless of err, so a failed draw still gives back what the painter holds.
        const PF_Err released = painter.Release();
        if (err == PF_Err_NONE) {
            err = released;
        }
    }

    const PF_Err released = drawbot.Release();
    if (err == PF_Err_NONE) {
        err = released;
    }
    if (err == PF_Err_NONE) {
        MarkHandled(*event);
    }
    return err;
}
