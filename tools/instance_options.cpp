/*
 * Registers and applies the options that give an instance its values. CLI11 collects the preset
 * path, the --set texts and the save path; ApplyInstanceOptions later loads the preset, parses and
 * applies each --set in the order given, and then saves. Out-of-memory errors become messages that
 * name the preset or the --set at fault.
 */
#include "tools/instance_options.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "host/preset.h"

namespace tool {

void AddInstanceOptions(CLI::App* app, InstanceOptions& options) {
    app->add_option("--preset", options.preset,
                    "load parameter values from a preset file (JSON) before any --set")
        ->check(CLI::ExistingFile);
    // take_all keeps the values of every --set occurrence, so repeated --set options all reach the
    // instance in the order given.
    app->add_option("--set", options.sets,
                    "set a parameter: NAME=VALUE, or NAME@SECONDS=VALUE for a keyframe; NAME is "
                    "an id name (Scale), a disk id (6) or a unique display name")
        ->take_all();
    app->add_option("--save-preset", options.save_preset,
                    "write the parameter values to a preset file (JSON) after every --set");
}

ValueSetting ParseValueSetting(const std::string& text) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("--set takes NAME=VALUE or NAME@SECONDS=VALUE, not \"" + text +
                                    "\"");
    }
    ValueSetting setting;
    setting.name = text.substr(0, equals);
    setting.value = text.substr(equals + 1);
    if (const size_t at = setting.name.find('@'); at != std::string::npos) {
        const std::string time = setting.name.substr(at + 1);
        char* end = nullptr;
        const double seconds = std::strtod(time.c_str(), &end);
        // The whole text after '@' must be a finite number, so "1s", an empty time, "inf" and
        // "nan" are all refused.
        if (time.empty() || end != time.c_str() + time.size() || !std::isfinite(seconds)) {
            throw std::invalid_argument("\"" + time + "\" in \"" + text +
                                        "\" is no time in seconds");
        }
        setting.at = seconds;
        setting.name.resize(at);
    }
    return setting;
}

void ApplyInstanceOptions(const InstanceOptions& options, host::Instance& instance) {
    if (!options.preset.empty()) {
        try {
            host::LoadPreset(instance, options.preset);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("out of memory reading the preset " + options.preset);
        }
    }
    // Each --set is parsed just before it is applied, so a bad one throws after the earlier ones
    // have already taken effect.
    for (const std::string& text : options.sets) {
        const ValueSetting setting = ParseValueSetting(text);
        try {
            instance.SetFromText(setting.name, setting.value, setting.at);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("out of memory for --set " + text);
        }
    }
    if (!options.save_preset.empty()) {
        host::SavePreset(instance, options.save_preset);
    }
}

}  // namespace tool
