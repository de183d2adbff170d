// kavel render: renders frames of an instance through the host's smart rendering and writes
// them as image files, one frame per render thread at a time.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/instance.h"
#include "host/render_world.h"
#include "host/smart_render.h"
#include "tools/image_files.h"
#include "tools/instance_options.h"
#include "tools/tool_commands.h"

namespace tool {
namespace {

// Twice the frame is drawn: 8192 keeps the double-size target within the GPU's 16384.
constexpr int MaxFrameSize = 8192;
constexpr int MaxThreads = 64;

struct RenderOptions {
    std::string out = "frame.png";
    std::string size = "1920x1080";
    int depth = 8;
    double time = 0;
    std::string frames;  // "A-B" or "A"; empty: one frame at --time
    double fps = 30;
    int threads = 1;
    std::string layers[3];
    InstanceOptions instance;
};

struct FrameSize {
    int width = 0;
    int height = 0;
};

FrameSize ParseSize(const std::string& text) {
    FrameSize size;
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &size.width, &x, &size.height, &rest) != 3 ||
        (x != 'x' && x != 'X') || size.width < 1 || size.height < 1 || size.width > MaxFrameSize ||
        size.height > MaxFrameSize) {
        throw std::invalid_argument("--size must be WIDTHxHEIGHT within 1x1.." +
                                    std::to_string(MaxFrameSize) + "x" +
                                    std::to_string(MaxFrameSize) + ", not '" + text + "'");
    }
    return size;
}

// Frame numbers from "A-B" (inclusive) or "A".
std::vector<int> ParseFrames(const std::string& text) {
    int first = 0;
    int last = 0;
    char dash = 0;
    char rest = 0;
    const int read = std::sscanf(text.c_str(), "%d%c%d%c", &first, &dash, &last, &rest);
    if (read == 1) {
        last = first;
    } else if (read != 3 || dash != '-') {
        first = -1;
    }
    if (first < 0 || last < first || last - first >= 100000) {
        throw std::invalid_argument(
            "--frames must be FIRST-LAST or one frame number, from 0, at most 100000 frames, not "
            "'" +
            text + "'");
    }
    std::vector<int> frames;
    for (int k = first; k <= last; ++k) {
        frames.push_back(k);
    }
    return frames;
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
    explicit EffectSession(host::Host& host) : host_(host) {
        if (const PF_Err err = host_.Command(PF_Cmd_GLOBAL_SETUP); err != PF_Err_NONE) {
            throw std::runtime_error("global set-up answered error " + std::to_string(err));
        }
        global_ = true;
        if (const PF_Err err = host_.Command(PF_Cmd_SEQUENCE_SETUP); err != PF_Err_NONE) {
            throw std::runtime_error("sequence set-up answered error " + std::to_string(err));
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
    explicit Progress(size_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
    void FrameDone() {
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

void RunRender(const CommonOptions& common, const RenderOptions& options) {
    const FrameSize size = ParseSize(options.size);
    const PF_PixelFormat format = FormatOfDepth(options.depth);
    if (!(options.fps > 0 && options.fps <= 1000)) {
        throw std::invalid_argument("--fps must be above 0 and at most 1000");
    }
    if (options.threads < 1 || options.threads > MaxThreads) {
        throw std::invalid_argument("--threads must lie in 1.." + std::to_string(MaxThreads));
    }
    const bool sequence = !options.frames.empty();
    const std::vector<int> frames = sequence ? ParseFrames(options.frames) : std::vector<int>{0};
    if (frames.size() > 1 && options.out.find('#') == std::string::npos) {
        throw std::invalid_argument(
            "--out needs a run of '#' for the frame number when rendering "
            "several frames, e.g. frame_####.png");
    }
    if (!std::isfinite(options.time) || options.time < 0 || options.time > 1e6) {
        throw std::invalid_argument("--time must lie in 0..1000000 seconds");
    }

    // Time in thousandths of a frame step, so that rates such as 29.97 are exact enough.
    const A_u_long time_scale = static_cast<A_u_long>(std::lround(options.fps * 1000.0));
    const A_long time_step = 1000;

    std::vector<std::unique_ptr<host::RenderWorld>> layers(3);
    for (size_t i = 0; i < 3; ++i) {
        if (!options.layers[i].empty()) {
            layers[i] = ReadLayerImage(options.layers[i], format);
        }
    }

    host::Host host(common.module_path.empty() ? host::DefaultModulePath() : common.module_path);
    const EffectSession session(host);
    host::Instance instance(host);
    if (const PF_Err err = instance.Setup(); err != PF_Err_NONE) {
        throw std::runtime_error("parameter set-up answered error " + std::to_string(err));
    }
    ApplyInstanceOptions(options.instance, instance);
    const char* const layerKeys[] = {"Layer1", "Layer2", "Layer3"};
    for (size_t i = 0; i < 3; ++i) {
        if (layers[i]) {
            // The instance shares the world; the world outlives the instance here.
            instance.SetLayer(layerKeys[i], std::shared_ptr<PF_EffectWorld>(std::shared_ptr<void>(),
                                                                            layers[i]->World()));
        }
    }

    Progress progress(frames.size());
    std::atomic<size_t> next{0};
    std::mutex failure_mutex;
    std::string failure;
    std::atomic<bool> warned{false};  // a sequence warns once, not for every frame
    const auto renderFrames = [&] {
        for (size_t i = next++; i < frames.size(); i = next++) {
            {
                std::lock_guard lock(failure_mutex);
                if (!failure.empty()) {
                    return;
                }
            }
            const int k = frames[i];
            const std::string path = FramePath(options.out, k);
            try {
                host::RenderWorld input(size.width, size.height, format);
                host::RenderWorld output(size.width, size.height, format);
                host::SmartFrame frame;
                frame.input = &input;
                frame.output = &output;
                frame.time_scale = time_scale;
                frame.time_step = time_step;
                frame.current_time =
                    sequence ? static_cast<A_long>(k) * time_step
                             : static_cast<A_long>(std::lround(options.time * time_scale));
                const host::SmartFrameResult result = host::RenderSmartFrame(host, frame);
                if (result.pre_render != PF_Err_NONE || result.render != PF_Err_NONE) {
                    std::string message =
                        "frame " + std::to_string(k) + ": the effect answered error " +
                        std::to_string(result.pre_render != PF_Err_NONE ? result.pre_render
                                                                        : result.render);
                    if (result.out.return_msg[0] != '\0') {
                        message += std::string(" (") + result.out.return_msg + ")";
                    }
                    throw std::runtime_error(message);
                }
                const std::string warning = WriteFrameImage(path, output);
                if (!warning.empty() && !warned.exchange(true)) {
                    std::fprintf(stderr, "kavel: warning: %s\n", warning.c_str());
                }
                progress.FrameDone();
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
    const int helpers = std::min<int>(options.threads, static_cast<int>(frames.size())) - 1;
    for (int t = 0; t < helpers; ++t) {
        threads.emplace_back(renderFrames);
    }
    renderFrames();
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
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
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = app.add_subcommand("render", "render frames of the effect into image files");
    render
        ->add_option("-o,--out", options->out,
                     "image file to write (.png, .tif, .exr); for several frames a pattern whose "
                     "run of '#' becomes the frame number, e.g. frame_####.png")
        ->capture_default_str();
    render->add_option("--size", options->size, "frame size WIDTHxHEIGHT")->capture_default_str();
    render
        ->add_option("--depth", options->depth,
                     "bits per channel: 8, 16 or 32 (float); files keep the depth where their "
                     "type can (PNG at most 16 bits, EXR float for 16 and 32), else warn")
        ->capture_default_str();
    render->add_option("--time", options->time, "time of the one frame, in seconds")
        ->capture_default_str();
    render->add_option("--frames", options->frames,
                       "frames to render: FIRST-LAST or one number (frame k lies at k / fps)");
    render->add_option("--fps", options->fps, "frame rate of --frames")->capture_default_str();
    render
        ->add_option("--threads", options->threads,
                     "render threads; each renders whole frames in its own GL context")
        ->capture_default_str();
    render->add_option("--layer1", options->layers[0], "image for Layer Multiply");
    render->add_option("--layer2", options->layers[1], "image for Layer Add");
    render->add_option("--layer3", options->layers[2], "image for Layer Gradient");
    AddInstanceOptions(render, options->instance);
    render->callback([&common, options] { RunRender(common, *options); });
}

}  // namespace tool
