/*
 * Creates and disposes the effect's global data, a host handle holding the plug-in id, and tears
 * down shared state at global set-down. CreateGlobalData allocates and locks the handle, registers
 * with the host unless running in Premiere Pro, and hands the handle to the host only when that
 * succeeds. GlobalSetdown releases the render contexts, then the global handle, then any sequence
 * data; it keeps the first error of the first two, but a sequence-data failure overrides both.
 */
#include "effect/global_data.h"

#include <cstring>

#include "common/host_error.h"
#include "common/host_handle.h"
#include "effect/ui_strings.h"
#include "gl/render_contexts.h"
#include "sdk/AEGP_SuiteHandler.h"

PF_Err CreateGlobalData(PF_InData* in_data, PF_OutData* out_data) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    HostHandle handle(suites.HandleSuite2(), sizeof(AEGP_PluginID));
    if (handle.Get() == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    void* plugin_id = handle.Lock();
    if (plugin_id == nullptr) {
        return PF_Err_NONE;  // the effect then runs without global data
    }

    PF_Err err = PF_Err_NONE;
    if (in_data->appl_id == PF_ApplId_PremierePro) {
        std::memset(plugin_id, 0, sizeof(AEGP_PluginID));  // no registration there
    } else {
        err = suites.UtilitySuite7()->AEGP_RegisterWithAEGP(nullptr, UiString(1),
                                                            static_cast<AEGP_PluginID*>(plugin_id));
    }
    if (err == PF_Err_NONE) {
        out_data->global_data = handle.GiveToHost();
    }
    return err;  // the handle is unlocked, and disposed unless it was stored
}

// A null global handle, as left when the lock failed during creation, is not treated as an error.
PF_Err DisposeGlobalData(PF_InData* in_data) {
    if (in_data->global_data != nullptr) {
        AEGP_SuiteHandler suites(in_data->pica_basicP);
        suites.HandleSuite2()->host_dispose_handle(in_data->global_data);
    }
    return PF_Err_NONE;
}

PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData* out_data) {
    PF_Err err = ReleaseRenderContexts();
    const PF_Err dispose_err = DisposeGlobalData(in_data);
    if (err == PF_Err_NONE) {
        err = dispose_err;
    }
    // A failure while disposing sequence data replaces the result.
    const PF_Err sequence_err = AnswerOf([&] {
        // Runs inside AnswerOf so that a thrown PF_Err becomes this step's result instead of
        // escaping; the output sequence data is set null once the handle is disposed.
        if (in_data->sequence_data != nullptr) {
            if (in_data->utils == nullptr || in_data->utils->host_dispose_handle == nullptr) {
                throw PF_Err{PF_Err_BAD_CALLBACK_PARAM};
            }
            in_data->utils->host_dispose_handle(in_data->sequence_data);
            out_data->sequence_data = nullptr;
        }
        return PF_Err_NONE;
    });
    if (sequence_err != PF_Err_NONE) {
        err = sequence_err;
    }
    return err;
}
