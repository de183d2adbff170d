/*
 * Answers global set-up: reports the version and capability flags, builds the shared common data,
 * then creates the global data; a common-data failure returns before any global data is made.
 */
#include "effect/effect_identity.h"
#include "effect/global_data.h"
#include "effect/handlers.h"
#include "gl/render_contexts.h"

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
    out_data->my_version = EffectVersion;
    out_data->out_flags = EffectOutFlags;
    out_data->out_flags2 = EffectOutFlags2;

    if (const PF_Err err = CreateCommonData(); err != PF_Err_NONE) {
        return err;
    }
    return CreateGlobalData(in_data, out_data);
}
