/*
 * Answers the About command by writing the effect's name string, the fixed version 1.1 and a
 * second UI string into the host's return message.
 */
#include "effect/effect_identity.h"
#include "effect/handlers.h"
#include "effect/ui_strings.h"
#include "sdk/AEGP_SuiteHandler.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, "%s v%d.%d\r%s", UiString(1),
                                          AboutVersionMajor, AboutVersionMinor, UiString(2));
    return PF_Err_NONE;
}
