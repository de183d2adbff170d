// The host stand-in: loads the effect module and plays the host's side of its commands.
// Suites, handles and the registry are process-wide, as in a real host; a Host is one
// application session with one applied instance of the effect.
#pragma once

#include <memory>
#include <string>

#include "host/module.h"
#include "sdk/AE_Effect.h"

namespace host {

class Host {
  public:
    explicit Host(const std::string& module_path = DefaultModulePath());
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const Module& Effect() const { return *module_; }

    // The application the effect believes it runs in (PF_InData::appl_id).
    void SetApplId(A_long appl_id) { appl_id_ = appl_id; }

    // An input record as the host fills it for a command of this instance.
    PF_InData MakeInData();
    // The interaction callbacks handed in PF_InData::inter; later parts of the host
    // (parameters, rendering) fill in their callbacks here.
    PF_InteractCallbacks& Interact() { return interact_; }

    // Sends one command with records the caller owns.
    PF_Err Send(PF_Cmd cmd, PF_InData& in_data, PF_OutData& out_data,
                PF_ParamDef* params[] = nullptr, PF_LayerDef* output = nullptr,
                void* extra = nullptr);

    // Sends a command the way the host does and keeps what the effect answers: global
    // data after global set-up, sequence data after the sequence commands.
    PF_Err Command(PF_Cmd cmd, PF_ParamDef* params[] = nullptr, PF_LayerDef* output = nullptr,
                   void* extra = nullptr);
    const PF_OutData& LastOut() const { return last_out_; }

    PF_Handle GlobalData() const { return global_data_; }
    PF_Handle SequenceData() const { return sequence_data_; }
    // As after loading a project: the host hands in whatever it stored.
    void SetSequenceData(PF_Handle handle) { sequence_data_ = handle; }

    // The time of the current frame, in time_scale units.
    void SetTime(A_long current_time, A_long time_step, A_u_long time_scale);

  private:
    std::unique_ptr<Module> module_;
    PF_InteractCallbacks interact_{};
    A_long appl_id_;
    PF_Handle global_data_ = nullptr;
    PF_Handle sequence_data_ = nullptr;
    PF_OutData last_out_{};
    A_long current_time_ = 0;
    A_long time_step_ = 1;
    A_u_long time_scale_ = 30;
};

}  // namespace host
