// Parameter values as people type and read them: numbers, switches, layers, type names.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/render_world.h"
#include "sdk/AE_Effect.h"

namespace host {

// %g with up to 10 significant digits: 1.4 for the float 1.4, 100, -1000000.
std::string FormatNumber(double value);

// A whole text as a number; throws std::invalid_argument naming the parameter.
double ParseNumber(const std::string& text, const std::string& param_name);
// "on", "off", "true", "false", "1", "0"; throws std::invalid_argument.
bool ParseSwitch(const std::string& text, const std::string& param_name);
// A whole text as a whole number, or none.
std::optional<A_long> ParseWholeNumber(const std::string& text);

// A layer from text: "none" (null), or "WIDTHxHEIGHT[@8|16|32][:r,g,b,a]", a world of that
// size and bits per channel (8 by default) filled with that colour (each 0 to 1; opaque
// black by default). Throws std::invalid_argument.
std::shared_ptr<RenderWorld> ParseLayer(const std::string& text);
// A layer as text: "none", or its size "WIDTHxHEIGHT".
std::string LayerText(const PF_EffectWorld* world);

// "float slider", "popup", ...
std::string ParamTypeName(PF_ParamType type);

}  // namespace host
