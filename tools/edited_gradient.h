// The value a gradient control edits during `kavel controls`: a copy of the instance's
// gradient at one time, which the host's pointer edits in place and which goes back into the
// instance after every event that reports a change, as a host edits the value under its time
// cursor: an unkeyed gradient takes it as its value, a keyed one as the keyframe at that time
// (changed or added), its other keyframes staying.
#pragma once

#include <vector>

#include "host/arbitrary_data.h"
#include "host/instance.h"

namespace tool {

class EditedGradient {
  public:
    // The gradient parameter at `index` of a set-up instance, at `seconds`. Throws
    // std::runtime_error when the effect cannot copy its value.
    EditedGradient(host::Instance& instance, PF_ParamIndex index, double seconds = 0);
    ~EditedGradient();
    EditedGradient(const EditedGradient&) = delete;
    EditedGradient& operator=(const EditedGradient&) = delete;

    // The parameter record that events carry for this control.
    PF_ParamDef& Record() { return record_; }
    // Makes the edited value the instance's value at the time.
    void TakeIntoInstance();

  private:
    host::Instance& instance_;
    PF_ParamIndex index_;
    double seconds_;
    host::ArbitraryData values_;
    PF_ParamDef record_;
};

}  // namespace tool
