// kavel controls: draws an instance's two gradient controls into an image after playing
// pointer actions on them, as a person edits them in the effect controls panel at one time.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/app_suite.h"
#include "host/canvas.h"
#include "host/control_events.h"
#include "host/error_text.h"
#include "host/host.h"
#include "host/instance.h"
#include "host/preset.h"
#include "tools/edited_gradient.h"
#include "tools/frame_times.h"
#include "tools/image_output.h"
#include "tools/instance_options.h"
#include "tools/pointer_player.h"
#include "tools/pointer_script.h"
#include "tools/tool_commands.h"
#include "tools/whole_number.h"

namespace tool {
namespace {

// Filled by the parser in AddControlsCommand and read once by RunControls. The same width and
// height apply to both controls.
struct ControlsOptions {
    std::string out = "controls.png";
    int width = 0;  // 0: as the parameter declares
    int height = 0;
    double time = 0;  // seconds: the time cursor whose values the controls show and edit
    // Each entry is one --edit text, parsed into a PointerStep and played in the order given.
    std::vector<std::string> edits;
    // Its save_preset is kept from ApplyInstanceOptions and used only after the edits and the
    // image.
    InstanceOptions instance;
};

// Pixels between the two controls in the image.
constexpr int ControlGap = 8;
// Bounds each side of a control. The --width/--height transform checks given sizes against it, and
// ControlFrame checks declared ones too.
constexpr int MaxControlSize = 10000;

// Each panel channel has 16 bits and the shift keeps the high byte, so 0x8000 becomes 0x80 (128).
std::array<uint8_t, 3> PanelColour() {
    const PF_App_Color c = host::DefaultPanelBackground;
    return {static_cast<uint8_t>(c.red >> 8), static_cast<uint8_t>(c.green >> 8),
            static_cast<uint8_t>(c.blue >> 8)};
}

// One gradient control of the panel: its parameter, its rectangle, its value and the
// pointer over it.
struct Control {
    // This is the name "noise" or "lines", used in printed lines and errors.
    const char* name;
    PF_ParamIndex index;
    PF_Rect frame;
    // The value and the events live on the heap. Their addresses stay fixed when the controls
    // vector reallocates, which matters because the callback keeps a raw pointer to the value and
    // params keeps a pointer to its record.
    std::unique_ptr<EditedGradient> value;
    std::unique_ptr<host::ControlEvents> events;
};

// The control's size: as given, else as its parameter declares it.
PF_Rect ControlFrame(const PF_ParamDef& def, const ControlsOptions& options, int top) {
    const int width = options.width != 0 ? options.width : def.ui_width;
    const int height = options.height != 0 ? options.height : def.ui_height;
    // This check also covers sizes the parameter declares, which no option transform sees. A
    // declared ui_width of 0 with no --width throws.
    if (width < 1 || height < 1 || width > MaxControlSize || height > MaxControlSize) {
        throw std::invalid_argument("the controls' width and height must lie in 1.." +
                                    std::to_string(MaxControlSize) + ", not " +
                                    std::to_string(width) + "x" + std::to_string(height));
    }
    // The rectangle spans x 0..width and y top..top+height. With top 0 and height 40, bottom is 40
    // and the next control starts at 48.
    return PF_Rect{0, top, width, top + height};
}

// The canvas as straight red, green, blue, alpha bytes, row by row.
std::vector<uint8_t> CanvasPixels(const host::Canvas& canvas) {
    std::vector<uint8_t> pixels;
    // Reserving width·height·4 bytes, multiplied in size_t, fills the vector without regrowth.
    pixels.reserve(static_cast<size_t>(canvas.Width()) * static_cast<size_t>(canvas.Height()) * 4);
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            const std::array<uint8_t, 4> p = canvas.Pixel(x, y);
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    }
    return pixels;
}

// A bad --time or --edit is rejected before the effect module is loaded. The order is: set up the
// instance, build both controls, play every step, draw, write the image, then save the preset.
void RunControls(const CommonOptions& common, const ControlsOptions& options) {
    // Keyframe times are plain seconds: they never pass through the host's 32-bit record.
    CheckTime(options.time);
    std::vector<PointerStep> steps;
    for (const std::string& edit : options.edits) {
        steps.push_back(ParsePointerStep(edit));
    }

    host::Host host(common.module_path.empty() ? host::DefaultModulePath() : common.module_path);
    host::Instance instance(host);
    if (const PF_Err err = instance.Setup(); err != PF_Err_NONE) {
        throw std::runtime_error("parameter set-up answered " + host::ErrorText(err));
    }
    // The preset is saved once the edits are made.
    InstanceOptions values = options.instance;
    // The copy leaves options.instance untouched, so its save_preset path is still there after the
    // edits.
    values.save_preset.clear();
    ApplyInstanceOptions(values, instance);

    // The event's parameter array: the two gradient records; the others stay empty. The
    // controls lie one below the other, as in the effect controls panel.
    std::vector<PF_ParamDef*> params(static_cast<size_t>(instance.Count()) + 1, nullptr);
    // params has Count()+1 slots, so any index up to Count() lands inside it.
    std::vector<Control> controls;
    // After the loop, top is the last control's bottom plus one gap.
    int top = 0;
    int canvas_width = 1;
    for (const auto& [name, id_name] :
         {std::pair{"noise", "Gradient"}, std::pair{"lines", "LinesGradient"}}) {
        const PF_ParamIndex index = instance.IndexOf(id_name);
        const PF_Rect frame = ControlFrame(instance.Def(index), options, top);
        top = frame.bottom + ControlGap;
        canvas_width = std::max(canvas_width, static_cast<int>(frame.right));
        Control& control = controls.emplace_back(Control{name, index, frame, {}, {}});
        // Each EditedGradient copies the gradient at --time, and its record fills the params slot
        // at the control's index.
        control.value = std::make_unique<EditedGradient>(instance, control.index, options.time);
        params[static_cast<size_t>(control.index)] = &control.value->Record();
        control.events = std::make_unique<host::ControlEvents>(host, params.data(), control.index,
                                                               control.frame);
        EditedGradient* value = control.value.get();
        // Each event that reports a taken value writes the edit back into the instance. ValueText
        // and the saved preset then show it.
        control.events->OnValueTaken([value](PF_ParamDef&) { value->TakeIntoInstance(); });
    }

    for (const PointerStep& step : steps) {
        for (Control& control : controls) {
            // A step goes only to the control whose index it names. A step naming neither is
            // skipped and prints nothing.
            if (control.index == step.index) {
                std::printf("%s: %s\n", step.text.c_str(),
                            PlayPointerStep(step, *control.events, control.frame).c_str());
            }
        }
    }

    // Subtracting the trailing gap fits the canvas to the controls. Two 40-pixel controls end at
    // 88, top is 96, and the height is 88.
    host::Canvas canvas(canvas_width, top - ControlGap, PanelColour());
    for (Control& control : controls) {
        // A drawing error stops the command before any image is written.
        if (const PF_Err err = control.events->Draw(canvas); err != PF_Err_NONE) {
            throw std::runtime_error(std::string("drawing the ") + control.name +
                                     " gradient answered " + host::ErrorText(err));
        }
        std::printf("%s gradient: %s\n", control.name,
                    instance.ValueText(control.index, options.time).c_str());
    }
    const std::vector<uint8_t> pixels = CanvasPixels(canvas);
    const ImageLosses losses = WriteRgbaImage(options.out, canvas.Width(), canvas.Height(),
                                              ChannelDepth::Bits8, pixels.data());
    // Each non-empty loss text reported by WriteRgbaImage becomes a warning, and the image is
    // still written.
    for (const std::string& warning : {losses.depth, losses.alpha}) {
        if (!warning.empty()) {
            std::fprintf(stderr, "kavel: warning: %s\n", warning.c_str());
        }
    }
    std::printf("wrote %s\n", options.out.c_str());
    // The path comes from the original options, so the preset holds the edited values.
    if (!options.instance.save_preset.empty()) {
        host::SavePreset(instance, options.instance.save_preset);
        std::printf("saved %s\n", options.instance.save_preset.c_str());
    }
}

}  // namespace

void AddControlsCommand(CLI::App& app, CommonOptions& common) {
    // The options live in a shared_ptr that the callback captures, so they outlive this function
    // until parsing runs the callback. common is captured by reference and must outlive parsing.
    auto options = std::make_shared<ControlsOptions>();
    CLI::App* controls = app.add_subcommand(
        "controls", "edit the two gradient controls with pointer actions and draw them");
    controls
        ->add_option("-o,--out", options->out,
                     "image file to write (.png, .tif, .exr), by its extension")
        ->capture_default_str();
    controls
        ->add_option("--time", options->time,
                     "time in seconds whose values the controls show and edit: an edit changes "
                     "a keyed gradient's keyframe at that time, or adds one there, and keeps "
                     "its other keyframes; an unkeyed gradient takes it as its value")
        ->capture_default_str();
    // The transform admits 1..MaxControlSize, so the 0 default holds only when the option is
    // absent.
    controls
        ->add_option("--width", options->width,
                     "width of each control in pixels (default: as the parameter declares)")
        ->transform(WholeNumberTransform(1, MaxControlSize));
    controls
        ->add_option("--height", options->height,
                     "height of each control in pixels (default: as the parameter declares)")
        ->transform(WholeNumberTransform(1, MaxControlSize));
    // With take_all, every --edit occurrence adds to the list in command-line order.
    controls
        ->add_option("--edit", options->edits,
                     "a pointer action, in order: CONTROL:ACTION:POSITION[:ARGUMENT]; controls "
                     "noise, lines; actions click, double-click, triple-click, ctrl-click, drag "
                     "(:TARGET), remove, pick (:R,G,B or :cancel); positions 0..1 along the bar")
        ->take_all();
    AddInstanceOptions(controls, options->instance);
    controls->callback([&common, options] { RunControls(common, *options); });
}

}  // namespace tool
