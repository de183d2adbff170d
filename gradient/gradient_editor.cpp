/*
 * Routes the gradient editor's UI events. Clicks, drags and draw events go to their handlers, and
 * every other event type is answered with no error. A click that has send_drag set is relabelled
 * as a drag before GradientEditorDrag receives it.
 */
#include "gradient/gradient_editor.h"

PF_Err HandleGradientEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, PF_EventExtra* event) {
    switch (event->e_type) {
        case PF_Event_DO_CLICK:
            // Later events of a press that started a drag may still arrive as clicks.
            if (event->u.do_click.send_drag != 0) {
                event->e_type = PF_Event_DRAG;
                return GradientEditorDrag(in_data, out_data, params, output, event);
            }
            return GradientEditorClick(in_data, out_data, params, output, event);
        case PF_Event_DRAG:
            return GradientEditorDrag(in_data, out_data, params, output, event);
        case PF_Event_DRAW:
            return DrawGradientEditor(in_data, out_data, params, output, event);
        default:
            return PF_Err_NONE;
    }
}
