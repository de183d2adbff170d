// Options that give an effect instance its values, shared by the commands that run one:
// --preset FILE (loaded first), --set NAME=VALUE or NAME@SECONDS=VALUE (applied in order),
// --save-preset FILE (written last).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "host/instance.h"

namespace tool {

struct InstanceOptions {
    std::string preset;
    std::vector<std::string> sets;
    std::string save_preset;
};

void AddInstanceOptions(CLI::App* app, InstanceOptions& options);

// Applies the options to an instance whose parameters are set up. A bad name, value or file
// throws std::invalid_argument or std::runtime_error with a message for the user.
void ApplyInstanceOptions(const InstanceOptions& options, host::Instance& instance);

// One --set: the parameter, the keyframe time if any, and the value text.
struct ValueSetting {
    std::string name;
    std::optional<double> at;
    std::string value;
};
ValueSetting ParseValueSetting(const std::string& text);

}  // namespace tool
