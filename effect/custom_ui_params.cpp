/*
 * Keeps the parameter indices of the two gradient controls in a set built on first use, so event
 * handling can tell gradient controls from all others. BuildCustomUiParams only forces that build.
 */
#include "effect/custom_ui_params.h"

#include <set>

#include "effect/param_ids.h"

namespace {

const std::set<A_long>& CustomUiParams() {
    static const std::set<A_long> indices = [] {
        std::set<A_long> set;
        set.insert(ParamIndex(ParamIdName(ToId(MainParams::Gradient))));
        set.insert(ParamIndex(ParamIdName(ToId(MainParams::LinesGradient))));
        return set;
    }();
    return indices;
}

}  // namespace

void BuildCustomUiParams() {
    (void)CustomUiParams();
}

bool IsCustomUiParam(A_long param_index) {
    return CustomUiParams().count(param_index) != 0;
}
