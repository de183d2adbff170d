/*
 * Implements EditedGradient around a handle the effect's arbitrary-data callbacks own. The
 * constructor unflattens the instance's stored bytes at one time into a fresh handle, and the
 * destructor disposes of it. TakeIntoInstance flattens that handle back and writes it into the
 * instance's stored values, as the unkeyed value or as the keyframe at that exact time.
 */
#include "tools/edited_gradient.h"

#include <algorithm>
#include <stdexcept>

namespace tool {

EditedGradient::EditedGradient(host::Instance& instance, PF_ParamIndex index, double seconds)
    : instance_(instance),
      index_(index),
      seconds_(seconds),
      values_(instance.GetHost(), instance.Def(index).u.arb_d),
      record_(instance.Def(index)) {
    // The copy is made from the stored bytes, so pointer edits change this object's own handle
    // rather than the instance's.
    const std::vector<uint8_t> flat = instance.StoredValueAt(index, seconds).flat;
    PF_ArbitraryH copy = nullptr;
    const PF_Err err = values_.Unflatten(flat.data(), static_cast<A_u_long>(flat.size()), &copy);
    // A failed unflatten that still produced a handle is disposed of before throwing. The
    // destructor does not run for a throwing constructor.
    if (err != PF_Err_NONE || copy == nullptr) {
        if (copy != nullptr) {
            values_.Dispose(copy);
        }
        throw std::runtime_error("the effect could not copy the gradient of parameter " +
                                 std::to_string(index) + " (" + std::to_string(err) + ")");
    }
    // The record gets the copy only once it exists. The destructor therefore disposes of this
    // object's handle and never the instance's.
    record_.u.arb_d.value = copy;
}

EditedGradient::~EditedGradient() {
    values_.Dispose(record_.u.arb_d.value);
}

void EditedGradient::TakeIntoInstance() {
    host::StoredValue edited;
    if (const PF_Err err = values_.FlattenToBytes(record_.u.arb_d.value, edited.flat);
        err != PF_Err_NONE) {
        throw std::runtime_error("the effect could not flatten the edited gradient (" +
                                 std::to_string(err) + ")");
    }
    // Stored values are matched by the parameter's disk id, not by its index.
    const A_long disk_id = instance_.Def(index_).uu.id;
    const std::vector<host::StoredParam> all = instance_.StoredValues();
    const auto stored = std::find_if(
        all.begin(), all.end(), [disk_id](const auto& param) { return param.disk_id == disk_id; });
    if (stored == all.end()) {
        throw std::runtime_error("the instance holds no value for parameter " +
                                 std::to_string(index_));
    }
    host::StoredParam param = *stored;
    // With no keyframes the edit replaces the single value. Otherwise a keyframe counts only if
    // its time equals seconds_ exactly, so 1.5 matches a key at 1.5 and nothing else. Without a
    // match the key is appended at the end of the list.
    if (param.keys.empty()) {
        param.value = std::move(edited);
    } else {
        const auto key = std::find_if(param.keys.begin(), param.keys.end(),
                                      [this](const auto& k) { return k.first == seconds_; });
        if (key != param.keys.end()) {
            key->second = std::move(edited);
        } else {
            param.keys.emplace_back(seconds_, std::move(edited));
        }
    }
    // Only this one parameter is handed back; the others are not passed in.
    instance_.RestoreValues({param});
}

}  // namespace tool
