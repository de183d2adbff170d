/*
 * Turns command-line text into parameter values and test layers, and values back into text.
 * Numbers must fill the whole text; switches take on, off, true, false, 1 or 0; a layer is built
 * from WIDTHxHEIGHT[@8|16|32][:r,g,b,a] as a RenderWorld filled with one colour. Bad input throws
 * std::invalid_argument that names the parameter or the accepted form.
 */
#include "host/param_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "host/world_depth.h"

namespace host {
namespace {

// The message reads, for a parameter named Size and text x: "Size" takes a number, not "x".
std::invalid_argument Bad(const std::string& param_name, const std::string& text,
                          const std::string& wanted) {
    return std::invalid_argument("\"" + param_name + "\" takes " + wanted + ", not \"" + text +
                                 "\"");
}

// The whole text as a double, or none.
std::optional<double> WholeDouble(const std::string& text) {
    // strtod would skip leading space itself, so it is refused here; with the end check below,
    // both " 5" and "5 " fail.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void Fill(RenderWorld& world, const PF_PixelFloat& colour) {
    for (A_long y = 0; y < world.Height(); ++y) {
        for (A_long x = 0; x < world.Width(); ++x) {
            StorePixel(world, x, y, colour);
        }
    }
}

}  // namespace

std::string FormatNumber(double value) {
    char text[64];
    if (!std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // The shortest text that reads back as the same number; a float widened to double
    // reads back as that float (1.4, not 1.39999997615814).
    const bool is_float = static_cast<double>(static_cast<float>(value)) == value;
    // Whole digits are written out (100, not 1e+02) up to 17 of them.
    const double magnitude = std::fabs(value);
    // For 123.5, log10 gives 2.09, so 3 whole digits; precision never drops below that, so 100
    // prints as "100" rather than the "1e+02" that %.1g gives.
    const int whole_digits = magnitude >= 1 ? static_cast<int>(std::log10(magnitude)) + 1 : 1;
    // The first precision whose text reads back equal wins; if none does, text keeps the 17-digit
    // form, which reads back exactly for any double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", std::min(std::max(digits, whole_digits), 17),
                      value);
        // A float value is compared as a float, so 1.4f widened to double stops at "1.4".
        if (is_float ? std::strtof(text, nullptr) == static_cast<float>(value)
                     : std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

double ParseNumber(const std::string& text, const std::string& param_name) {
    const auto value = WholeDouble(text);
    if (!value.has_value() || !std::isfinite(*value)) {
        throw Bad(param_name, text, "a number");
    }
    return *value;
}

bool ParseSwitch(const std::string& text, const std::string& param_name) {
    if (text == "on" || text == "true" || text == "1") {
        return true;
    }
    if (text == "off" || text == "false" || text == "0") {
        return false;
    }
    throw Bad(param_name, text, "on or off");
}

std::optional<A_long> ParseWholeNumber(const std::string& text) {
    const auto value = WholeDouble(text);
    // Fractions and magnitudes above 1e9 are refused, which keeps the cast in range for a 32-bit
    // A_long.
    if (!value.has_value() || *value != std::floor(*value) || std::fabs(*value) > 1e9) {
        return std::nullopt;
    }
    return static_cast<A_long>(*value);
}

std::shared_ptr<RenderWorld> ParseLayer(const std::string& text) {
    if (text == "none") {
        return nullptr;
    }
    const auto bad = [&] {
        return std::invalid_argument("a layer is none or WIDTHxHEIGHT[@8|16|32][:r,g,b,a], not \"" +
                                     text + "\"");
    };
    int width = 0, height = 0, used = 0;
    // %9d caps each side at nine digits, and %n records how far the scan reached. The digit check
    // refuses a leading sign or space that %d would accept, such as "-3x4"; a negative height like
    // "3x-4" is caught by the size check below.
    if (std::sscanf(text.c_str(), "%9dx%9d%n", &width, &height, &used) != 2 ||
        !std::isdigit(static_cast<unsigned char>(text[0]))) {
        throw bad();
    }
    std::string rest = text.substr(static_cast<size_t>(used));
    int bits = 8;
    if (!rest.empty() && rest[0] == '@') {
        int bits_used = 0;
        // At most two digits are read; a value other than 8, 16 or 32 is refused below, after the
        // size check.
        if (std::sscanf(rest.c_str(), "@%2d%n", &bits, &bits_used) != 1) {
            throw bad();
        }
        rest = rest.substr(static_cast<size_t>(bits_used));
    }
    // Fields are alpha, red, green, blue, so the default is opaque black; the text's r,g,b,a order
    // is rearranged to match below.
    PF_PixelFloat colour{1.0f, 0.0f, 0.0f, 0.0f};
    if (!rest.empty()) {
        float r = 0, g = 0, b = 0, a = 0;
        int colour_used = 0;
        // The colour must end the text: anything after a, or a suffix not starting with ':',
        // fails.
        if (std::sscanf(rest.c_str(), ":%f,%f,%f,%f%n", &r, &g, &b, &a, &colour_used) != 4 ||
            static_cast<size_t>(colour_used) != rest.size()) {
            throw bad();
        }
        colour = PF_PixelFloat{a, r, g, b};
    }
    if (width < 1 || height < 1 || width > MaxLayerSide || height > MaxLayerSide) {
        throw std::invalid_argument("a layer is 1 to " + std::to_string(MaxLayerSide) +
                                    " pixels wide and high, not \"" + text + "\"");
    }
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    if (bits == 16) {
        format = PF_PixelFormat_ARGB64;
    } else if (bits == 32) {
        format = PF_PixelFormat_ARGB128;
    } else if (bits != 8) {
        throw std::invalid_argument("a layer has 8, 16 or 32 bits per channel, not \"" + text +
                                    "\"");
    }
    auto world = std::make_shared<RenderWorld>(width, height, format);
    Fill(*world, colour);
    return world;
}

std::string LayerText(const PF_EffectWorld* world) {
    if (world == nullptr) {
        return "none";
    }
    // Only the size is written, so the depth and colour ParseLayer accepts are not recovered from
    // this text.
    return std::to_string(world->width) + "x" + std::to_string(world->height);
}

std::string ParamTypeName(PF_ParamType type) {
    switch (type) {
        case PF_Param_LAYER:
            return "layer";
        case PF_Param_SLIDER:
            return "slider";
        case PF_Param_ANGLE:
            return "angle";
        case PF_Param_CHECKBOX:
            return "checkbox";
        case PF_Param_POPUP:
            return "popup";
        case PF_Param_FLOAT_SLIDER:
            return "float slider";
        case PF_Param_ARBITRARY_DATA:
            return "arbitrary data";
        case PF_Param_GROUP_START:
            return "group start";
        case PF_Param_GROUP_END:
            return "group end";
        default:
            return "type " + std::to_string(type);
    }
}

}  // namespace host
