/*
 * Turns one command-line pointer action into a PointerStep. The text is split on colons, the
 * control name picks a gradient parameter index, and a fixed table picks the action and how many
 * parts it needs. The position, plus any drag target or picked colour, is then parsed as finite
 * numbers. Every malformed input ends in Refuse, which throws std::invalid_argument quoting the
 * whole action text.
 */
#include "tools/pointer_script.h"

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "effect/param_ids.h"

namespace tool {
namespace {

// Keeps empty fields, and adds back the trailing one that getline drops: "a:" gives {"a", ""},
// while an empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

[[noreturn]] void Refuse(const std::string& text, const std::string& why) {
    throw std::invalid_argument("pointer action \"" + text + "\": " + why);
}

// The whole part must be consumed. "0.5x" stops after 3 of 4 characters and is refused, as are
// empty parts, values stof rejects by throwing, and infinities or NaN.
float Number(const std::string& text, const std::string& part, const char* what) {
    size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(part, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != part.size() || !std::isfinite(value)) {
        Refuse(text, std::string(what) + " \"" + part + "\" is not a finite number");
    }
    return value;
}

host::PickerAnswer Answer(const std::string& text, const std::string& part) {
    if (part == "cancel") {
        return host::PickerAnswer::Cancelled();
    }
    // Exactly three parts are needed, so "0.9,0.2" and "1,2,3," (four parts, the last one empty)
    // are both refused.
    const std::vector<std::string> channels = Split(part, ',');
    if (channels.size() != 3) {
        Refuse(text, "the picked colour is \"cancel\" or r,g,b");
    }
    // Alpha is set to 1 and only the three colour channels are overwritten, since PF_PixelFloat
    // lists alpha first.
    PF_PixelFloat colour{1.0f, 0.0f, 0.0f, 0.0f};
    colour.red = Number(text, channels[0], "red");
    colour.green = Number(text, channels[1], "green");
    colour.blue = Number(text, channels[2], "blue");
    return host::PickerAnswer::Chosen(colour);
}

}  // namespace

PointerStep ParsePointerStep(const std::string& text) {
    using Action = PointerStep::Action;
    const std::vector<std::string> parts = Split(text, ':');
    // Fewer than three parts cannot hold control, action and position; too many parts are caught
    // by each action's count below.
    if (parts.size() < 3) {
        Refuse(text, "expected <control>:<action>:<position>[:<argument>]");
    }
    PointerStep step;
    step.text = text;
    step.control = parts[0];
    if (parts[0] == "noise") {
        step.index = ParamIndex("Gradient");
    } else if (parts[0] == "lines") {
        step.index = ParamIndex("LinesGradient");
    } else {
        Refuse(text, "the control is \"noise\" or \"lines\"");
    }
    struct Known {
        const char* name;
        Action action;
        size_t parts;
    };
    const Known known[] = {
        {"click", Action::Click, 3},
        {"double-click", Action::DoubleClick, 3},
        {"triple-click", Action::TripleClick, 3},
        {"ctrl-click", Action::CtrlClick, 3},
        {"drag", Action::Drag, 4},
        {"remove", Action::Remove, 3},
        {"pick", Action::Pick, 4},
    };
    const Known* found = nullptr;
    // The names are distinct, so at most one entry matches, and the loop needs no break.
    for (const Known& k : known) {
        if (parts[1] == k.name) {
            found = &k;
        }
    }
    if (found == nullptr) {
        Refuse(text, "unknown action \"" + parts[1] +
                         "\" (click, double-click, triple-click, ctrl-click, drag, remove, pick)");
    }
    // The part counts include the control and the action, so the message subtracts 2: a drag given
    // 3 parts is told it "takes 2 values".
    if (parts.size() != found->parts) {
        Refuse(text, "\"" + parts[1] + "\" takes " + std::to_string(found->parts - 2) +
                         (found->parts == 3 ? " value" : " values"));
    }
    step.action = found->action;
    step.at = Number(text, parts[2], "position");
    // parts[3] exists here because the count check above demanded 4 parts for Drag and Pick.
    if (step.action == Action::Drag) {
        step.to = Number(text, parts[3], "target");
    }
    if (step.action == Action::Pick) {
        step.answer = Answer(text, parts[3]);
    }
    return step;
}

}  // namespace tool
