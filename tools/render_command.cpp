// kavel render: renders frames of an instance through the host's smart rendering and writes
// them as image files, one frame per render thread at a time.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "host/error_text.h"
#include "host/host.h"
#include "host/instance.h"
#include "host/param_text.h"
#include "host/render_world.h"
#include "host/smart_render.h"
#include "host/world_depth.h"
#include "host/world_suites.h"
#include "tools/frame_times.h"
#include "tools/image_files.h"
#include "tools/instance_options.h"
#include "tools/tool_commands.h"
#include "tools/whole_number.h"

namespace tool {
namespace {

// The noise is drawn at twice the frame's size, into a target the GPU must hold.
constexpr int MaxFrameSize = host::MaxLayerSide / 2;
// Bounds --threads both in its CLI transform and again in RunRender.
constexpr int MaxThreads = 64;
// Caps how many frames one --frames range may produce, which bounds the frames and times vectors.
constexpr long long MaxFrames = 100000;

// The defaults here are the ones shown in --help, through capture_default_str.
struct RenderOptions {
    std::string out = "frame.png";
    std::string size = "1920x1080";
    int depth = 8;
    double time = 0;
    std::string frames;  // "A-B" or "A"; empty: one frame at --time
    double fps = 30;
    int threads = 1;
    // Index i holds the image path for --layer(i+1), set on the parameter key "Layer(i+1)".
    std::string layers[3];
    InstanceOptions instance;
};

struct FrameSize {
    int width = 0;
    int height = 0;
};

// Each side must be a whole number from 1 to MaxFrameSize.
FrameSize ParseSize(const std::string& text) {
    const size_t x = text.find_first_of("xX");
    const auto side = [&](std::string_view part) { return WholeNumberIn(part, 1, MaxFrameSize); };
    // Without an 'x' or 'X', both sides stay empty and the size is refused. "640x360" splits at
    // index 3 into 640 and 360.
    const auto width =
        x != std::string::npos ? side(std::string_view(text).substr(0, x)) : std::nullopt;
    const auto height =
        x != std::string::npos ? side(std::string_view(text).substr(x + 1)) : std::nullopt;
    if (!width || !height) {
        throw std::invalid_argument("--size must be WIDTHxHEIGHT within 1x1.." +
                                    std::to_string(MaxFrameSize) + "x" +
                                    std::to_string(MaxFrameSize) + ", not '" + text + "'");
    }
    return FrameSize{static_cast<int>(*width), static_cast<int>(*height)};
}

// Frame numbers from "A-B" (inclusive) or "A", each within the host's 32-bit frame count.
std::vector<A_long> ParseFrames(const std::string& text) {
    constexpr long long Last = std::numeric_limits<A_long>::max();
    // The search starts at index 1, so a leading minus is never the separator; "-5" goes whole to
    // WholeNumberIn, whose lower bound is 0.
    const size_t dash = text.find('-', 1);
    const std::string_view all(text);
    const auto first = WholeNumberIn(all.substr(0, dash), 0, Last);
    const auto last =
        dash == std::string::npos ? first : WholeNumberIn(all.substr(dash + 1), 0, Last);
    // A range covers last - first + 1 frames, so "0-99999" (100000 frames) passes, while
    // "0-100000" is refused. "5-3" is refused as reversed.
    if (!first || !last || *last < *first || *last - *first >= MaxFrames) {
        throw std::invalid_argument("--frames must be FIRST-LAST or one frame number, in 0.." +
                                    std::to_string(Last) + ", at most " +
                                    std::to_string(MaxFrames) + " frames, not '" + text + "'");
    }
    std::vector<A_long> frames;
    for (long long k = *first; k <= *last; ++k) {
        frames.push_back(static_cast<A_long>(k));
    }
    return frames;
}

// What a frame of the render is, for messages: "frame 3 at 0.1 s, 640x360 at 8 bits".
std::string FrameDescription(bool sequence, A_long k, const HostTime& time, const FrameSize& size,
                             PF_PixelFormat format) {
    // Seconds are current_time / time_scale; for example, 3 over a scale of 30 prints as 0.1.
    const std::string seconds = host::FormatNumber(static_cast<double>(time.current_time) /
                                                   static_cast<double>(time.time_scale));
    return (sequence ? "frame " + std::to_string(k) + " at " : "the frame at ") + seconds + " s, " +
           std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
           std::to_string(host::BitDepthOf(format)) + " bits";
}

// The host hands every layer at the frame's depth: layers set at another depth are converted.
void LayersAtDepth(host::Instance& instance, PF_PixelFormat format) {
    for (PF_ParamIndex index = 1; index <= instance.Count(); ++index) {
        const PF_ParamDef& def = instance.Def(index);
        if (def.param_type != PF_Param_LAYER) {
            continue;
        }
        const std::shared_ptr<PF_EffectWorld> layer = instance.Layer(index);
        // An unset (null) layer counts as already at the target format, so nothing is converted or
        // dereferenced for it.
        const PF_PixelFormat from = layer != nullptr ? host::WorldPixelFormat(layer.get()) : format;
        if (from != format) {
            // Only layers whose format differs are replaced, under their parameter id written as a
            // string key.
            std::shared_ptr<host::RenderWorld> converted = host::WorldAtDepth(*layer, from, format);
            instance.SetLayer(std::to_string(def.uu.id), std::move(converted));
        }
    }
}

PF_PixelFormat FormatOfDepth(int depth) {
    switch (depth) {
        case 8:
            return PF_PixelFormat_ARGB32;
        case 16:
            return PF_PixelFormat_ARGB64;
        case 32:
            return PF_PixelFormat_ARGB128;
        default:
            throw std::invalid_argument("--depth must be 8, 16 or 32, not " +
                                        std::to_string(depth));
    }
}

// The file of frame k: the last run of '#' in the pattern becomes k, zero-padded to its length.
std::string FramePath(const std::string& pattern, int frame) {
    // With "frame_####.png" and frame 7, the run spans indices 6..9 (width 4), giving
    // "frame_0007.png". Longer numbers are not cut: 12345 gives "frame_12345.png". Only the last
    // run is replaced.
    const size_t end = pattern.find_last_of('#');
    if (end == std::string::npos) {
        return pattern;
    }
    size_t begin = end;
    while (begin > 0 && pattern[begin - 1] == '#') {
        --begin;
    }
    std::string number = std::to_string(frame);
    const size_t width = end - begin + 1;
    if (number.size() < width) {
        number.insert(0, width - number.size(), '0');
    }
    return pattern.substr(0, begin) + number + pattern.substr(end + 1);
}

// Global and sequence set-up for the render, undone however the render ends.
class EffectSession {
  public:
    // Each flag is set only after its set-up succeeds, so the destructor sends set-downs just for
    // completed steps, sequence before global, ignoring their results.
    explicit EffectSession(host::Host& host) : host_(host) {
        if (const PF_Err err = host_.Command(PF_Cmd_GLOBAL_SETUP); err != PF_Err_NONE) {
            throw std::runtime_error("global set-up answered " + host::ErrorText(err));
        }
        global_ = true;
        if (const PF_Err err = host_.Command(PF_Cmd_SEQUENCE_SETUP); err != PF_Err_NONE) {
            throw std::runtime_error("sequence set-up answered " + host::ErrorText(err));
        }
        sequence_ = true;
    }
    ~EffectSession() {
        if (sequence_) {
            host_.Command(PF_Cmd_SEQUENCE_SETDOWN);
        }
        if (global_) {
            host_.Command(PF_Cmd_GLOBAL_SETDOWN);
        }
    }
    EffectSession(const EffectSession&) = delete;
    EffectSession& operator=(const EffectSession&) = delete;

  private:
    host::Host& host_;
    bool global_ = false;
    bool sequence_ = false;
};

// "rendered k/n" on the terminal, rewritten in place; nothing when stderr is not a terminal.
class Progress {
  public:
    // The total is fixed at construction; when stderr is not a terminal, FrameDone only counts.
    explicit Progress(size_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
    void FrameDone() {
        // The atomic increment gives each caller a distinct count. The mutex keeps writes from
        // mixing, and the caller that reaches the total ends the line.
        const size_t done = ++done_;
        if (shown_) {
            std::lock_guard lock(mutex_);
            std::fprintf(stderr, "\rrendered %zu/%zu frames", done, total_);
            if (done == total_) {
                std::fprintf(stderr, "\n");
            }
            std::fflush(stderr);
        }
    }

  private:
    size_t total_;
    bool shown_;
    std::atomic<size_t> done_{0};
    std::mutex mutex_;
};

// All options, frame numbers, times and layer images are checked or read before the effect module
// is loaded, so bad input fails without touching the host.
void RunRender(const CommonOptions& common, const RenderOptions& options) {
    const FrameSize size = ParseSize(options.size);
    const PF_PixelFormat format = FormatOfDepth(options.depth);
    const FrameClock clock(options.fps);
    // Also enforced here because RenderOptions can be filled without the CLI transform.
    if (options.threads < 1 || options.threads > MaxThreads) {
        throw std::invalid_argument("--threads must lie in 1.." + std::to_string(MaxThreads));
    }
    // Without --frames, the single entry 0 stands for one frame, and its time comes from --time
    // rather than from the frame number.
    const bool sequence = !options.frames.empty();
    const std::vector<A_long> frames =
        sequence ? ParseFrames(options.frames) : std::vector<A_long>{0};
    // Several frames without '#' would all be written to one path; a one-frame range may use a
    // plain name, since FramePath then returns it unchanged.
    if (frames.size() > 1 && options.out.find('#') == std::string::npos) {
        throw std::invalid_argument(
            "--out needs a run of '#' for the frame number when rendering "
            "several frames, e.g. frame_####.png");
    }
    // Every frame's time, refused before rendering when the host's record cannot hold it.
    std::vector<HostTime> times;
    times.reserve(frames.size());
    for (const A_long k : frames) {
        times.push_back(sequence ? clock.Frame(k) : clock.At(options.time));
    }

    // Images are read at the render's pixel format; null entries mean the layer was not given.
    std::vector<std::unique_ptr<host::RenderWorld>> layers(3);
    for (size_t i = 0; i < 3; ++i) {
        if (!options.layers[i].empty()) {
            try {
                layers[i] = ReadLayerImage(options.layers[i], format);
            } catch (const std::bad_alloc&) {
                throw std::runtime_error("out of memory reading the layer image " +
                                         options.layers[i]);
            }
        }
    }

    host::Host host(common.module_path.empty() ? host::DefaultModulePath() : common.module_path);
    // Declared after host and before instance, so destruction runs instance, then the set-downs,
    // then host.
    const EffectSession session(host);
    host::Instance instance(host);
    if (const PF_Err err = instance.Setup(); err != PF_Err_NONE) {
        throw std::runtime_error("parameter set-up answered " + host::ErrorText(err));
    }
    ApplyInstanceOptions(options.instance, instance);
    const char* const layerKeys[] = {"Layer1", "Layer2", "Layer3"};
    for (size_t i = 0; i < 3; ++i) {
        // The aliasing shared_ptr has an empty owner, so the instance never deletes the world;
        // layers keeps ownership until RunRender returns.
        if (layers[i]) {
            // The instance shares the world; the world outlives the instance here.
            instance.SetLayer(layerKeys[i], std::shared_ptr<PF_EffectWorld>(std::shared_ptr<void>(),
                                                                            layers[i]->World()));
        }
    }
    // Runs after ApplyInstanceOptions, so layers set through instance options are brought to the
    // frame's depth as well.
    LayersAtDepth(instance, format);

    Progress progress(frames.size());
    // Shared work counter: each fetch-add hands out the next frame index, so no index is rendered
    // twice.
    std::atomic<size_t> next{0};
    std::mutex failure_mutex;
    std::string failure;
    // A sequence warns once of each loss, not for every frame.
    std::atomic<bool> warnedDepth{false};
    std::atomic<bool> warnedAlpha{false};
    // exchange returns the previous flag, so only the first non-empty warning of each kind is
    // printed, whichever thread sees it.
    const auto warnOnce = [](const std::string& warning, std::atomic<bool>& warned) {
        if (!warning.empty() && !warned.exchange(true)) {
            std::fprintf(stderr, "kavel: warning: %s\n", warning.c_str());
        }
    };
    const auto renderFrames = [&] {
        // A thread stops once the claimed index passes the end; increments beyond that are
        // harmless.
        for (size_t i = next++; i < frames.size(); i = next++) {
            {
                // Checked before each frame, so after any failure the other threads stop at their
                // next frame; frames already in progress still finish.
                std::lock_guard lock(failure_mutex);
                if (!failure.empty()) {
                    return;
                }
            }
            const A_long k = frames[i];
            const std::string path = FramePath(options.out, k);
            const std::string what = FrameDescription(sequence, k, times[i], size, format);
            try {
                // Fresh input and output worlds for each frame, so threads share no pixel buffers.
                host::RenderWorld input(size.width, size.height, format);
                host::RenderWorld output(size.width, size.height, format);
                host::SmartFrame frame;
                frame.input = &input;
                frame.output = &output;
                frame.time_scale = times[i].time_scale;
                frame.time_step = times[i].time_step;
                frame.current_time = times[i].current_time;
                const host::SmartFrameResult result = host::RenderSmartFrame(host, frame);
                // A pre-render error is reported in preference to a render error, with the
                // effect's return message appended when it is not empty.
                if (result.pre_render != PF_Err_NONE || result.render != PF_Err_NONE) {
                    std::string message =
                        "rendering " + what + ": the effect answered " +
                        host::ErrorText(result.pre_render != PF_Err_NONE ? result.pre_render
                                                                         : result.render);
                    if (result.out.return_msg[0] != '\0') {
                        message += std::string(" (") + result.out.return_msg + ")";
                    }
                    throw std::runtime_error(message);
                }
                // Loss messages come back empty when the file type keeps the depth and alpha, and
                // empty messages are skipped by warnOnce.
                const ImageLosses losses = WriteFrameImage(path, output);
                warnOnce(losses.depth, warnedDepth);
                warnOnce(losses.alpha, warnedAlpha);
                progress.FrameDone();
            } catch (const std::bad_alloc&) {
                std::lock_guard lock(failure_mutex);
                if (failure.empty()) {
                    failure = "out of memory rendering " + what;
                }
                return;
            } catch (const std::exception& e) {
                std::lock_guard lock(failure_mutex);
                if (failure.empty()) {
                    failure = e.what();
                }
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    // The calling thread renders too, so it is subtracted. Four threads for two frames start one
    // helper; one thread starts none.
    const int helpers = std::min<int>(options.threads, static_cast<int>(frames.size())) - 1;
    threads.reserve(static_cast<size_t>(helpers));
    for (int t = 0; t < helpers; ++t) {
        try {
            // A failed thread start records the error and stops starting more; the calling
            // thread's renderFrames then returns at once.
            threads.emplace_back(renderFrames);
        } catch (const std::system_error& e) {
            // The threads already started stop at their next frame and are joined below.
            std::lock_guard lock(failure_mutex);
            if (failure.empty()) {
                failure = "cannot start " + std::to_string(helpers + 1) + " render threads: only " +
                          std::to_string(t + 1) + " could be started (" + e.code().message() + ")";
            }
            break;
        }
    }
    // Every thread is joined before the failure is thrown, since destroying a joinable std::thread
    // calls std::terminate.
    renderFrames();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    // Reports paths through FramePath, matching the names WriteFrameImage was given.
    if (frames.size() == 1) {
        std::printf("wrote %s\n", FramePath(options.out, frames.front()).c_str());
    } else {
        std::printf("wrote %zu frames: %s .. %s\n", frames.size(),
                    FramePath(options.out, frames.front()).c_str(),
                    FramePath(options.out, frames.back()).c_str());
    }
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommonOptions& common) {
    // Options live in a shared_ptr owned by the callback, so they outlive this function. common is
    // captured by reference and must outlive the app.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "render frames of the effect into image files");
    render
        ->add_option("-o,--out", options->out,
                     "image file to write (.png, .tif, .exr); for several frames a pattern whose "
                     "run of '#' becomes the frame number, e.g. frame_####.png")
        ->capture_default_str();
    render->add_option("--size", options->size, "frame size WIDTHxHEIGHT")->capture_default_str();
    // The transform bounds --depth to 8..32 only; FormatOfDepth later refuses values such as 12.
    render
        ->add_option("--depth", options->depth,
                     "bits per channel: 8, 16 or 32 (float); files keep the depth where their "
                     "type can (PNG at most 16 bits, EXR float for 16 and 32), else warn")
        ->transform(WholeNumberTransform(8, 32).description(""))
        ->capture_default_str();
    render->add_option("--time", options->time, "time of the one frame, in seconds")
        ->capture_default_str();
    render->add_option("--frames", options->frames,
                       "frames to render: FIRST-LAST or one number (frame k lies at k / fps)");
    render
        ->add_option(
            "--fps", options->fps,
            "frames per second, to a thousandth: the rate of --frames and the time units of --time")
        ->capture_default_str();
    render
        ->add_option("--threads", options->threads,
                     "render threads; each renders whole frames in its own GL context")
        ->transform(WholeNumberTransform(1, MaxThreads))
        ->capture_default_str();
    render->add_option("--layer1", options->layers[0], "image for Layer Multiply");
    render->add_option("--layer2", options->layers[1], "image for Layer Add");
    render->add_option("--layer3", options->layers[2], "image for Layer Gradient");
    AddInstanceOptions(render, options->instance);
    // Runs only when the render subcommand is chosen, after all its options have been parsed.
    render->callback([&common, options] { RunRender(common, *options); });
}

}  // namespace tool
