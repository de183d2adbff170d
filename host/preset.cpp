/*
 * Turns an Instance's stored values into JSON preset text and back, and moves that text to and
 * from files. PresetText writes one entry per disk id holding the type name and either one value
 * or a list of time/value keyframes. ParsePreset checks the format tag, the version and every
 * entry into a vector of StoredParam before ApplyPresetText hands it to Instance::RestoreValues.
 * SavePreset and LoadPreset apply the MaxPresetBytes limit in both directions, and loading
 * prefixes parse errors with the path.
 */
#include "host/preset.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "host/base64.h"
#include "host/output_file.h"
#include "host/param_text.h"
#include "host/regular_file.h"

namespace host {
namespace {

using nlohmann::json;

// Written into every preset and required on load; any other version number is refused.
constexpr const char* FormatName = "kavel preset";
constexpr int FormatVersion = 1;

// Angles are kept in 16.16 fixed degrees; the file shows degrees, which hold them exactly.
constexpr double FixedPerDegree = 65536.0;

// Gradient bytes become a base64 string, and angles become degrees: a stored 5898240 is written as
// 90. Every other type is written as its raw number.
json ValueJson(PF_ParamType type, const StoredValue& value) {
    switch (type) {
        case PF_Param_ARBITRARY_DATA:
            return EncodeBase64(value.flat);
        case PF_Param_ANGLE:
            return value.number / FixedPerDegree;
        default:
            return value.number;
    }
}

// The inverse of ValueJson. A gradient must be base64 text and anything else a number; an angle of
// 45.5 degrees is stored as 2981888.
StoredValue ValueFromJson(PF_ParamType type, const json& j, const std::string& which) {
    StoredValue value;
    if (type == PF_Param_ARBITRARY_DATA) {
        if (!j.is_string()) {
            throw std::invalid_argument(which + ": a gradient is stored as base64 text");
        }
        auto bytes = DecodeBase64(j.get<std::string>());
        if (!bytes.has_value()) {
            throw std::invalid_argument(which + ": damaged gradient data (not base64)");
        }
        value.flat = std::move(*bytes);
        return value;
    }
    if (!j.is_number()) {
        throw std::invalid_argument(which + ": the value must be a number");
    }
    value.number = j.get<double>();
    if (type == PF_Param_ANGLE) {
        value.number *= FixedPerDegree;
    }
    return value;
}

// Looks the name up through ParamTypeName across the six types a preset may carry; a name outside
// these six is refused.
PF_ParamType TypeFromName(const std::string& name, const std::string& which) {
    for (PF_ParamType type : {PF_Param_SLIDER, PF_Param_ANGLE, PF_Param_CHECKBOX, PF_Param_POPUP,
                              PF_Param_FLOAT_SLIDER, PF_Param_ARBITRARY_DATA}) {
        if (ParamTypeName(type) == name) {
            return type;
        }
    }
    throw std::invalid_argument(which + ": unknown type \"" + name + "\"");
}

std::vector<StoredParam> ParsePreset(const std::string& text) {
    json preset;
    try {
        preset = json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::invalid_argument(std::string("not a preset: ") + e.what());
    }
    // value() gives "" for a missing "format", which then fails the comparison. is_object is
    // tested first because value() on a non-object throws.
    if (!preset.is_object() || preset.value("format", "") != FormatName) {
        throw std::invalid_argument("not a preset: \"format\" must be \"" +
                                    std::string(FormatName) + "\"");
    }
    if (!preset.contains("version") || preset["version"] != FormatVersion) {
        throw std::invalid_argument("unsupported preset version");
    }
    // preset is not const, so a missing "params" is inserted here as null and then refused by the
    // next check.
    const json& params = preset["params"];
    if (!params.is_object()) {
        throw std::invalid_argument("not a preset: \"params\" must be an object");
    }
    std::vector<StoredParam> stored;
    for (const auto& [key, entry] : params.items()) {
        const std::string which = "disk id " + key;
        StoredParam p;
        size_t used = 0;
        try {
            // The whole key must be a number. "12x" stops after 2 of 3 characters and is refused,
            // and text stoi cannot read at all leaves used at 0.
            p.disk_id = std::stoi(key, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != key.size()) {
            throw std::invalid_argument("\"" + key + "\" is no disk id");
        }
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            throw std::invalid_argument(which + ": an entry needs a \"type\"");
        }
        p.type = TypeFromName(entry["type"].get<std::string>(), which);
        // When an entry has both "keys" and "value", the keyframes are taken and the value is
        // ignored.
        if (entry.contains("keys")) {
            if (!entry["keys"].is_array() || entry["keys"].empty()) {
                throw std::invalid_argument(which + ": \"keys\" must be a list of keyframes");
            }
            for (const json& k : entry["keys"]) {
                if (!k.is_object() || !k.contains("time") || !k["time"].is_number() ||
                    !k.contains("value")) {
                    throw std::invalid_argument(which + ": a keyframe needs a time and a value");
                }
                // Keyframes are kept in file order, each value converted by the entry's type.
                p.keys.emplace_back(k["time"].get<double>(),
                                    ValueFromJson(p.type, k["value"], which));
            }
        } else if (entry.contains("value")) {
            p.value = ValueFromJson(p.type, entry["value"], which);
        } else {
            throw std::invalid_argument(which + ": an entry needs a \"value\" or \"keys\"");
        }
        stored.push_back(std::move(p));
    }
    return stored;
}

}  // namespace

std::string PresetText(const Instance& instance) {
    json params = json::object();
    for (const StoredParam& p : instance.StoredValues()) {
        json entry = {{"type", ParamTypeName(p.type)}};
        // A parameter without keyframes writes its single value; with keyframes, only the
        // keyframes are written.
        if (p.keys.empty()) {
            entry["value"] = ValueJson(p.type, p.value);
        } else {
            json keys = json::array();
            for (const auto& [time, value] : p.keys) {
                keys.push_back({{"time", time}, {"value", ValueJson(p.type, value)}});
            }
            entry["keys"] = keys;
        }
        // JSON object keys are text, so the disk id is written as a decimal string, which
        // ParsePreset reads back with stoi.
        params[std::to_string(p.disk_id)] = entry;
    }
    const json preset = {{"format", FormatName}, {"version", FormatVersion}, {"params", params}};
    return preset.dump(2) + "\n";
}

void ApplyPresetText(Instance& instance, const std::string& text) {
    std::vector<StoredParam> stored;
    try {
        // Type errors from the JSON library, such as get<> on a wrong type, become
        // invalid_argument like the parser's own checks.
        stored = ParsePreset(text);
    } catch (const json::exception& e) {
        throw std::invalid_argument(std::string("not a preset: ") + e.what());
    }
    instance.RestoreValues(stored);
}

void SavePreset(const Instance& instance, const std::string& path) {
    const std::string text = PresetText(instance);
    // A preset that could not be loaded again is not written.
    if (text.size() > MaxPresetBytes) {
        throw std::runtime_error("cannot write " + path + ": the values take more than " +
                                 std::to_string(MaxPresetBytes >> 20) +
                                 " MiB, more than a preset may hold");
    }
    OutputFile file(path);
    file.WriteAt(text.data(), text.size(), 0);
    // The file is replaced only by Commit, after the whole text has been written.
    file.Commit();
}

void LoadPreset(Instance& instance, const std::string& path) {
    const RegularFile file(path, "preset " + path);
    // Checked before the whole file is read into memory.
    if (file.Size() > MaxPresetBytes) {
        throw std::runtime_error("preset " + path + " is larger than " +
                                 std::to_string(MaxPresetBytes >> 20) +
                                 " MiB, more than any preset holds");
    }
    const std::vector<uint8_t> bytes = file.Read(0, file.Size());
    const std::string text(bytes.begin(), bytes.end());
    try {
        ApplyPresetText(instance, text);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(path + ": " + e.what());
    }
}

}  // namespace host
