#include "tools/edited_gradient.h"

#include <stdexcept>

namespace tool {
namespace {

// The instance's value of the parameter as a project stores it: the flattened gradient at
// time 0 (its first keyframe when it has keys).
std::vector<uint8_t> StoredFlat(const host::Instance& instance, PF_ParamIndex index) {
    const A_long disk_id = instance.Def(index).uu.id;
    for (const host::StoredParam& stored : instance.StoredValues()) {
        if (stored.disk_id == disk_id) {
            return stored.keys.empty() ? stored.value.flat : stored.keys.front().second.flat;
        }
    }
    throw std::runtime_error("the instance holds no value for parameter " + std::to_string(index));
}

}  // namespace

EditedGradient::EditedGradient(host::Instance& instance, PF_ParamIndex index)
    : instance_(instance),
      index_(index),
      values_(instance.GetHost(), instance.Def(index).u.arb_d),
      record_(instance.Def(index)) {
    const std::vector<uint8_t> flat = StoredFlat(instance, index);
    PF_ArbitraryH copy = nullptr;
    const PF_Err err = values_.Unflatten(flat.data(), static_cast<A_u_long>(flat.size()), &copy);
    if (err != PF_Err_NONE || copy == nullptr) {
        if (copy != nullptr) {
            values_.Dispose(copy);
        }
        throw std::runtime_error("the effect could not copy the gradient of parameter " +
                                 std::to_string(index) + " (" + std::to_string(err) + ")");
    }
    record_.u.arb_d.value = copy;
}

EditedGradient::~EditedGradient() {
    values_.Dispose(record_.u.arb_d.value);
}

void EditedGradient::TakeIntoInstance() {
    host::StoredParam stored;
    stored.disk_id = instance_.Def(index_).uu.id;
    stored.type = PF_Param_ARBITRARY_DATA;
    if (const PF_Err err = values_.FlattenToBytes(record_.u.arb_d.value, stored.value.flat);
        err != PF_Err_NONE) {
        throw std::runtime_error("the effect could not flatten the edited gradient (" +
                                 std::to_string(err) + ")");
    }
    instance_.RestoreValues({stored});
}

}  // namespace tool
