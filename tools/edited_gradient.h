// The value a gradient control edits during `kavel controls`: a copy of the instance's
// gradient that the host's pointer edits in place, taken back into the instance (as its new
// value, replacing any keyframes) after every event that reports a change.
#pragma once

#include <vector>

#include "host/arbitrary_data.h"
#include "host/instance.h"

namespace tool {

class EditedGradient {
  public:
    // The gradient parameter at `index` of a set-up instance. Throws std::runtime_error when
    // the effect cannot copy its value.
    EditedGradient(host::Instance& instance, PF_ParamIndex index);
    ~EditedGradient();
    EditedGradient(const EditedGradient&) = delete;
    EditedGradient& operator=(const EditedGradient&) = delete;

    // The parameter record that events carry for this control.
    PF_ParamDef& Record() { return record_; }
    // Makes the edited value the instance's value.
    void TakeIntoInstance();

  private:
    host::Instance& instance_;
    PF_ParamIndex index_;
    host::ArbitraryData values_;
    PF_ParamDef record_;
};

}  // namespace tool
