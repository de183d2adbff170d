/*
 * Plays the host's side of one effect session. The constructor installs the base suites and loads
 * the module. MakeInData builds each command's input record, and Command sends it and carries
 * forward the global and sequence handles the effect answers, so later commands receive them.
 * Time, application id and interaction callbacks set on the Host flow into every later input
 * record.
 */
#include "host/host.h"

#include "host/base_suites.h"
#include "host/suite_registry.h"

namespace host {

Host::Host(const std::string& module_path) : appl_id_(PF_ApplId_AfterEffects) {
    InstallBaseSuites();
    module_ = std::make_unique<Module>(module_path);
}

Host::~Host() = default;

PF_InData Host::MakeInData() {
    PF_InData in{};
    in.inter = interact_;
    in.utils = UtilCallbacks();
    // The Host's own address is the effect_ref, and the parameter callbacks look up their Instance
    // by that address.
    in.effect_ref = this;
    in.quality = 1;
    // Major goes in the high 16 bits and minor in the low ones: major 13 and minor 28 give
    // 0xD001C.
    in.version_major_minor =
        (module_->Resource().api_version_major << 16) | module_->Resource().api_version_minor;
    in.appl_id = appl_id_;
    in.current_time = current_time_;
    in.time_step = time_step_;
    in.local_time_step = time_step_;
    in.time_scale = time_scale_;
    in.downsample_x = in.downsample_y = in.pixel_aspect_ratio = PF_RationalScale{1, 1};
    in.global_data = global_data_;
    in.sequence_data = sequence_data_;
    in.pica_basicP = SuiteRegistry::Instance().BasicSuite();
    return in;
}

PF_Err Host::Send(PF_Cmd cmd, PF_InData& in_data, PF_OutData& out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra) {
    return module_->EntryPoint()(cmd, &in_data, &out_data, params, output, extra);
}

PF_Err Host::Command(PF_Cmd cmd, PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
    PF_InData in = MakeInData();
    PF_OutData out{};
    // Seeding the out record with the current handles means an effect that leaves them alone keeps
    // them.
    out.global_data = global_data_;
    out.sequence_data = sequence_data_;
    const PF_Err err = Send(cmd, in, out, params, output, extra);
    last_out_ = out;
    switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            global_data_ = out.global_data;
            break;
        case PF_Cmd_GLOBAL_SETDOWN:
            global_data_ = nullptr;
            sequence_data_ = out.sequence_data;
            break;
        case PF_Cmd_SEQUENCE_SETUP:
        case PF_Cmd_SEQUENCE_RESETUP:
        case PF_Cmd_SEQUENCE_FLATTEN:
            sequence_data_ = out.sequence_data;
            break;
        case PF_Cmd_SEQUENCE_SETDOWN:
            sequence_data_ = nullptr;  // the effect disposed what it was handed
            break;
        default:
            break;
    }
    return err;
}

void Host::SetTime(A_long current_time, A_long time_step, A_u_long time_scale) {
    current_time_ = current_time;
    time_step_ = time_step;
    time_scale_ = time_scale;
}

}  // namespace host
