// kavel controls: draws the instance's two gradient controls into a PNG image, after playing
// pointer actions on them, as a person would edit them in the effect controls panel.
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "effect/param_ids.h"
#include "gradient/gradient.h"
#include "host/app_suite.h"
#include "host/arbitrary_data.h"
#include "host/canvas.h"
#include "host/control_events.h"
#include "host/host.h"
#include "tools/pointer_player.h"
#include "tools/pointer_script.h"
#include "tools/tool_commands.h"

namespace tool {
namespace {

struct ControlsOptions {
    std::string out = "controls.png";
    int width = 300;
    int height = 50;
    std::vector<std::string> actions;
};

// Pixels between the two controls in the image.
constexpr int ControlGap = 8;

std::array<uint8_t, 3> PanelColour() {
    const PF_App_Color c = host::DefaultPanelBackground;
    return {static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8),
            static_cast<uint8_t>(c.blue >> 8)};
}

// One gradient control of the panel: its parameter, its rectangle and the pointer over it.
struct Control {
    const char* name;
    PF_ParamIndex index;
    PF_Rect frame;
    std::unique_ptr<host::ControlEvents> events;
};

void RunControls(const CommonOptions& common, const ControlsOptions& options) {
    if (options.width < 1 || options.height < 1 || options.width > 10000 ||
        options.height > 10000) {
        throw std::invalid_argument("--width and --height must lie in 1..10000");
    }
    std::vector<PointerStep> steps;
    for (const std::string& action : options.actions) {
        steps.push_back(ParsePointerStep(action));
    }

    host::Host host(common.module_path.empty() ? host::DefaultModulePath() : common.module_path);
    host::ArbitraryData values(host, reinterpret_cast<void*>(GradientRefcon));
    std::vector<PF_ParamDef> params(MainParamsCount + 1);
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& param : params) {
        pointers.push_back(&param);
    }

    const int w = options.width;
    const int h = options.height;
    std::vector<Control> controls;
    controls.push_back({"noise", ParamIndex("Gradient"), PF_Rect{0, 0, w, h}, nullptr});
    controls.push_back({"lines", ParamIndex("LinesGradient"),
                        PF_Rect{0, h + ControlGap, w, 2 * h + ControlGap}, nullptr});
    for (Control& control : controls) {
        PF_ArbitraryH value = nullptr;
        if (const PF_Err err = values.New(&value); err != PF_Err_NONE || value == nullptr) {
            throw std::runtime_error("the effect made no gradient value (" + std::to_string(err) +
                                     ")");
        }
        params[control.index].param_type = PF_Param_ARBITRARY_DATA;
        params[control.index].u.arb_d.value = value;
        control.events = std::make_unique<host::ControlEvents>(host, pointers.data(), control.index,
                                                               control.frame);
    }

    for (const PointerStep& step : steps) {
        for (Control& control : controls) {
            if (control.index == step.index) {
                std::printf("%s: %s\n", step.text.c_str(),
                            PlayPointerStep(step, *control.events, control.frame).c_str());
            }
        }
    }

    host::Canvas canvas(w, 2 * h + ControlGap, PanelColour());
    for (Control& control : controls) {
        if (const PF_Err err = control.events->Draw(canvas); err != PF_Err_NONE) {
            std::fprintf(stderr, "kavel: drawing the %s gradient answered %d\n", control.name, err);
        }
        std::string text;
        values.PrintToText(params[control.index].u.arb_d.value, text);
        std::printf("%s gradient: %s\n", control.name, text.c_str());
        values.Dispose(params[control.index].u.arb_d.value);
    }
    if (!canvas.WritePng(options.out)) {
        throw std::runtime_error("could not write " + options.out);
    }
    std::printf("wrote %s\n", options.out.c_str());
}

}  // namespace

void AddControlsCommand(CLI::App& app, CommonOptions& common) {
    auto options = std::make_shared<ControlsOptions>();
    CLI::App* controls = app.add_subcommand(
        "controls", "edit the two gradient controls with pointer actions and draw them");
    controls->add_option("-o,--out", options->out, "PNG image to write")->capture_default_str();
    controls->add_option("--width", options->width, "width of each control in pixels")
        ->capture_default_str();
    controls->add_option("--height", options->height, "height of each control in pixels")
        ->capture_default_str();
    controls->add_option(
        "actions", options->actions,
        "pointer actions in order, <control>:<action>:<position>[:<argument>]; controls "
        "noise, lines; actions click, double-click, triple-click, ctrl-click, drag (to a "
        "position), remove, pick (r,g,b or cancel); positions 0..1 along the bar");
    controls->callback([&common, options] { RunControls(common, *options); });
}

}  // namespace tool
