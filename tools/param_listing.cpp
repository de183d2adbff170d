/*
 * Writes the instance's parameter list for people. Each parameter gets one line with its index,
 * indentation by group depth, the id name found from its disk id, its display name and type, the
 * ranges, default and choices its record holds, its value at a given time and its keyframe times.
 * Group starts and ends get short bracketed lines with only their names and disk ids.
 */
#include "tools/param_listing.h"

#include <string>

#include "effect/param_ids.h"
#include "host/param_text.h"

namespace tool {
namespace {

std::string Range(double low, double high) {
    return host::FormatNumber(low) + " to " + host::FormatNumber(high);
}

// What the record says beyond its value: ranges, default, display, choices.
std::string Details(const host::Instance& instance, PF_ParamIndex index) {
    const PF_ParamDef& def = instance.Def(index);
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: {
            const PF_FloatSliderDef& fs = def.u.fs_d;
            return "valid " + Range(fs.valid_min, fs.valid_max) + ", slider " +
                   Range(fs.slider_min, fs.slider_max) + ", default " +
                   host::FormatNumber(fs.dephault) +
                   ((fs.display_flags & PF_ValueDisplayFlag_PERCENT) != 0 ? " %" : "");
        }
        case PF_Param_SLIDER: {
            const PF_SliderDef& sd = def.u.sd;
            return "valid " + Range(sd.valid_min, sd.valid_max) + ", slider " +
                   Range(sd.slider_min, sd.slider_max) + ", default " +
                   host::FormatNumber(sd.dephault);
        }
        case PF_Param_ANGLE:
            // The angle default is held scaled by 65536; for example, 2949120 prints as "default
            // 45 degrees".
            return "default " + host::FormatNumber(def.u.ad.dephault / 65536.0) + " degrees";
        case PF_Param_CHECKBOX:
            return std::string("default ") + (def.u.bd.dephault != 0 ? "on" : "off");
        case PF_Param_POPUP: {
            std::string choices;
            for (const std::string& choice : instance.Choices(index)) {
                // Choices are joined with '|', as in "Linear|Smooth"; the default is printed as
                // the stored popup number.
                choices += (choices.empty() ? "" : "|") + choice;
            }
            return "choices " + choices + ", default " + std::to_string(def.u.pd.dephault);
        }
        case PF_Param_LAYER:
            return "default none";
        case PF_Param_ARBITRARY_DATA:
            return "control " + std::to_string(def.ui_width) + "x" + std::to_string(def.ui_height);
        default:
            return "";
    }
}

// The id name --set takes first, found by the disk id the host keeps; empty when unknown.
std::string IdNameOf(A_long disk_id) {
    // Tries each main parameter id in turn and keeps the first whose name maps to the disk id, so
    // a disk id that matches none of them gives an empty name.
    for (A_long id = 0; id < MainParamsCount; ++id) {
        std::string name = ParamIdName(id);
        if (ParamDiskId(name) == disk_id) {
            return name;
        }
    }
    return "";
}

std::string TypeName(PF_ParamType type) {
    // Arbitrary-data parameters are shown as "gradient"; every other type uses the host's name for
    // it.
    return type == PF_Param_ARBITRARY_DATA ? "gradient" : host::ParamTypeName(type);
}

}  // namespace

void PrintParamTree(const host::Instance& instance, std::ostream& out, double seconds) {
    out << "parameters: " << instance.Count() << " (num_params " << instance.NumParams() << ")\n";
    for (PF_ParamIndex index = 1; index <= instance.Count(); ++index) {
        const PF_ParamDef& def = instance.Def(index);
        const std::string indent(static_cast<size_t>(instance.Depth(index)) * 2, ' ');
        // Indices below 10 get a leading space so that one- and two-digit indices line up.
        out << (index < 10 ? " " : "") << index << "  " << indent;
        const std::string id_name = IdNameOf(def.uu.id);
        if (def.param_type == PF_Param_GROUP_START) {
            out << "[" << def.name << "]  " << id_name << ", disk " << def.uu.id << "\n";
            continue;
        }
        if (def.param_type == PF_Param_GROUP_END) {
            out << "[end]  " << id_name << ", disk " << def.uu.id << "\n";
            continue;
        }
        out << id_name << "  \"" << def.name << "\"  (" << TypeName(def.param_type) << ", disk "
            << def.uu.id << ")  " << Details(instance, index) << "  = "
            << instance.ValueText(index, seconds);
        const std::vector<double> keys = instance.KeyTimes(index);
        // Times follow the value as "  (keyframes at 0, 1.5 s)": the opening text comes before the
        // first time, commas go between times and " s)" follows the last; nothing is written when
        // there are no keyframes.
        for (size_t k = 0; k < keys.size(); ++k) {
            out << (k == 0 ? "  (keyframes at " : ", ") << host::FormatNumber(keys[k])
                << (k + 1 == keys.size() ? " s)" : "");
        }
        out << "\n";
    }
}

}  // namespace tool
