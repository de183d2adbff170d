// One applied instance of the effect as the host keeps it: the parameters the effect declared
// at set-up, their values and keyframes, and the checkout of values at a time. Installs the
// host's add_param, register_ui, checkout_param and checkin_param callbacks into the Host's
// interaction callbacks; every call is counted and each can be made to fail.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/arbitrary_data.h"
#include "host/host.h"
#include "host/render_world.h"
#include "sdk/AE_Effect.h"

namespace host {

// Which of the host's parameter callbacks was called, in order.
enum class ParamCall { add_param, register_ui };

// Failures to inject: the k-th call (1 = the next one) of a callback answers `error`. The
// add_param that fails takes nothing; a failed checkout hands out nothing but may be checked
// in; a failed check-in still takes the record back.
struct ParamFaults {
    size_t add_param_at = 0;
    PF_Err add_param_error = PF_Err_OUT_OF_MEMORY;
    size_t register_ui_at = 0;
    PF_Err register_ui_error = PF_Err_OUT_OF_MEMORY;
    size_t checkout_at = 0;
    PF_Err checkout_error = PF_Err_OUT_OF_MEMORY;
    size_t checkin_at = 0;
    PF_Err checkin_error = PF_Err_OUT_OF_MEMORY;
};

struct CheckoutCounts {
    size_t checkout_calls = 0;
    size_t checkouts = 0;  // successful
    size_t checkin_calls = 0;
    size_t checkins = 0;  // of records handed out
    size_t misuses = 0;   // check-in of a record never handed out, twice, ...
    // Records handed out and not yet taken back.
    size_t Out() const { return checkouts - checkins; }
};

// A value of one parameter. `number` holds what the host record holds: the slider, float
// slider, checkbox or popup value, or an angle in 16.16 fixed degrees.
struct ParamValue {
    double number = 0;
    PF_ArbitraryH gradient = nullptr;       // owned by the instance; null: the parameter's default
    std::shared_ptr<PF_EffectWorld> layer;  // null: no layer
};

// A value as a project stores it: numbers as above, gradients flattened.
struct StoredValue {
    double number = 0;
    std::vector<uint8_t> flat;
};
struct StoredParam {
    A_long disk_id = 0;
    PF_ParamType type = PF_Param_RESERVED;
    StoredValue value;                                 // used when there are no keys
    std::vector<std::pair<double, StoredValue>> keys;  // time in seconds
};

class Instance {
  public:
    // While several instances of one Host live, the newest answers the callbacks; when it
    // ends, the one before it answers again.
    explicit Instance(Host& host);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Host& GetHost() { return host_; }

    // Sends PF_Cmd_PARAMS_SETUP and keeps what the effect declares; drops what an earlier
    // set-up declared. Answers the effect's answer.
    PF_Err Setup();
    // num_params as the effect left it at set-up.
    A_long NumParams() const { return num_params_; }

    // ---- What set-up declared -----------------------------------------------------------
    // Parameters the host accepted; indices run from 1 (0 is the input layer).
    PF_ParamIndex Count() const;
    const PF_ParamDef& Def(PF_ParamIndex index) const;
    // Nesting depth: 0 at top level; a group's start and end have the depth of their group.
    int Depth(PF_ParamIndex index) const;
    const std::vector<std::string>& Choices(PF_ParamIndex index) const;
    const std::vector<ParamCall>& Calls() const { return calls_; }
    const std::optional<PF_CustomUIInfo>& RegisteredUi() const { return ui_; }
    // Groups begun and not ended.
    int OpenGroups() const { return open_groups_; }

    // The index of a parameter named by its disk id ("49"), its id name ("Gradient") or its
    // display name when that is unique ("Noise Gradient"); throws std::invalid_argument.
    PF_ParamIndex IndexOf(const std::string& key) const;

    // ---- Values -------------------------------------------------------------------------
    // Without a time the value holds at every time and replaces any keyframes; with a time
    // (seconds) it is a keyframe. Values outside the parameter's valid range, of the wrong
    // type, or keyframes of a parameter that cannot vary in time throw std::invalid_argument.
    void SetNumber(const std::string& key, double value, std::optional<double> at = {});
    void SetAngle(const std::string& key, double degrees, std::optional<double> at = {});
    void SetCheckbox(const std::string& key, bool on, std::optional<double> at = {});
    void SetPopup(const std::string& key, A_long choice);
    void SetPopup(const std::string& key, const std::string& choice);
    // A layer's pixels: any world the caller keeps alive through the pointer (a RenderWorld
    // through the aliasing constructor of shared_ptr); null: no layer.
    void SetLayer(const std::string& key, std::shared_ptr<PF_EffectWorld> world);
    void SetLayer(const std::string& key, std::shared_ptr<RenderWorld> world);
    // The layer's pixels (null: no layer); throws std::invalid_argument for other parameters.
    std::shared_ptr<PF_EffectWorld> Layer(PF_ParamIndex index) const;
    // A gradient from its text form, through the effect's scan callback.
    void SetGradient(const std::string& key, const std::string& text,
                     std::optional<double> at = {});
    // Any parameter from text, as a user types it: numbers, angles in degrees, "on"/"off",
    // popup choices by number or name, gradients in their text form, layers as "none" or
    // "WIDTHxHEIGHT[@8|16|32][:r,g,b,a]" (a world filled with that colour).
    void SetFromText(const std::string& key, const std::string& text,
                     std::optional<double> at = {});

    // The value at `seconds` as text: numbers as %g, angles in degrees, checkboxes on/off,
    // popups "n (Name)", gradients through the print callback, layers "none" or their size.
    std::string ValueText(PF_ParamIndex index, double seconds = 0) const;
    std::vector<double> KeyTimes(PF_ParamIndex index) const;

    // Every valued parameter but the layers, as a project stores them.
    std::vector<StoredParam> StoredValues() const;
    // The value of a parameter (not a layer) at `seconds` as a project stores it; between
    // keyframes of a gradient, the effect's interpolation of them.
    StoredValue StoredValueAt(PF_ParamIndex index, double seconds) const;
    // Replaces the values of the parameters named; all or nothing: an unknown disk id, a
    // wrong type, a value out of range or damaged gradient bytes throw std::invalid_argument
    // and change nothing.
    void RestoreValues(const std::vector<StoredParam>& stored);

    // ---- Checkouts ----------------------------------------------------------------------
    void SetFaults(const ParamFaults& faults);
    CheckoutCounts Counts() const;
    // Gradient values the effect made for this instance and the host has not disposed.
    size_t LiveGradients() const;

  private:
    struct Param {
        PF_ParamDef def{};
        int depth = 0;
        std::vector<std::string> choices;
        std::unique_ptr<ArbitraryData> arb;  // gradients: the effect's callbacks for values
        ParamValue value;                    // when there are no keys
        std::map<double, ParamValue> keys;   // seconds
    };
    struct Checkout {
        PF_ParamIndex index = 0;
        PF_ArbitraryH interpolated = nullptr;  // made for this checkout, disposed at check-in
    };

    static PF_Err AddParamCallback(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr);
    static PF_Err RegisterUiCallback(PF_ProgPtr, PF_CustomUIInfo*);
    static PF_Err CheckoutCallback(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long,
                                   PF_ParamDef*);
    static PF_Err CheckinCallback(PF_ProgPtr, PF_ParamDef*);

    PF_Err AddParam(PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err RegisterUi(const PF_CustomUIInfo* info);
    PF_Err CheckoutParam(PF_ParamIndex index, A_long what_time, A_u_long time_scale,
                         PF_ParamDef* param);
    PF_Err CheckinParam(PF_ParamDef* param);

    void Clear();
    Param& At(PF_ParamIndex index);
    const Param& At(PF_ParamIndex index) const;
    void DisposeValue(Param& param, ParamValue& value);
    void Assign(Param& param, ParamValue value, std::optional<double> at);
    ParamValue ValidNumber(const Param& param, double number) const;
    // The value at `seconds`; *made receives a gradient interpolated for it (or null).
    PF_Err ValueAt(const Param& param, double seconds, ParamValue& value,
                   PF_ArbitraryH* made) const;
    PF_ArbitraryH GradientOf(const Param& param, const ParamValue& value) const;
    StoredValue Stored(const Param& param, const ParamValue& value) const;

    Host& host_;
    mutable std::recursive_mutex mutex_;
    std::vector<Param> params_;  // params_[0] is index 1
    std::vector<ParamCall> calls_;
    std::optional<PF_CustomUIInfo> ui_;
    int open_groups_ = 0;
    A_long num_params_ = 0;
    ParamFaults faults_;
    size_t add_calls_ = 0;
    size_t register_calls_ = 0;
    CheckoutCounts counts_;
    std::map<PF_ParamDef*, Checkout> checked_out_;
    std::set<PF_ParamDef*> failed_checkouts_;
};

}  // namespace host
