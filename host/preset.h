// Preset files: an instance's values saved as JSON keyed by disk id, as a project stores
// them (gradients in their flattened form, base64), and loaded back.
#pragma once

#include <cstddef>
#include <string>

#include "host/instance.h"

namespace host {

std::string PresetText(const Instance& instance);
// All or nothing: an unknown disk id, a wrong type, a bad value or damaged gradient bytes
// throw std::invalid_argument with the reason, and the instance keeps its values.
void ApplyPresetText(Instance& instance, const std::string& text);

// A preset file's largest size. The default values take about 5 KB; every value keyed at a
// thousand times, both gradients with a hundred stops, about 12 MB.
inline constexpr size_t MaxPresetBytes = size_t{16} << 20;

// The same through a file; a file that cannot be read or written, or one larger than
// MaxPresetBytes, throws std::runtime_error. Saving replaces the file only once all of it is
// written.
void SavePreset(const Instance& instance, const std::string& path);
void LoadPreset(Instance& instance, const std::string& path);

}  // namespace host
