// Prints, for 1920x1080 frames: the median frame time of each noise kind (defaults, and with 8
// contour lines), where a frame's time goes besides the noise draw, the read-back of 8- and
// 16-bit frames through a float target (converting read-back) and through a matching target,
// the first frame on a new render thread, frames per second with 1, 2 and 4 render threads,
// and the peak memory. Run from the build tree, or set KAVEL_MODULE_PATH.
#include <glbinding/gl33core/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "effect/render_params.h"
#include "gl/gl_base.h"
#include "gl/render_contexts.h"
#include "host/host.h"
#include "host/instance.h"
#include "host/render_world.h"
#include "host/smart_render.h"
#include "render/download.h"
#include "render/noise_pass.h"
#include "render/pass_textures.h"
#include "render/passes.h"
#include "render/pixel_formats.h"
#include "render/render_targets.h"
#include "sdk/AEGP_SuiteHandler.h"

using namespace gl33core;
using Clock = std::chrono::steady_clock;

namespace {

constexpr A_long Width = 1920;
constexpr A_long Height = 1080;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeMs(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return Ms(Clock::now() - start);
}

PF_Err RenderOne(host::Host& host, PF_PixelFormat format, A_long time = 0) {
    host::RenderWorld input(Width, Height, format);
    host::RenderWorld output(Width, Height, format);
    host::SmartFrame frame;
    frame.input = &input;
    frame.output = &output;
    frame.current_time = time;
    const host::SmartFrameResult result = host::RenderSmartFrame(host, frame);
    return result.render != PF_Err_NONE ? result.render : result.pre_render;
}

double MedianFrameMs(host::Host& host, PF_PixelFormat format, int frames) {
    RenderOne(host, format);  // targets made for the size
    std::vector<double> times;
    for (int k = 0; k < frames; ++k) {
        times.push_back(TimeMs([&] { RenderOne(host, format, k); }));
    }
    return Median(times);
}

const char* const Kinds[] = {"Fluid", "Voronoi", "Smoke", "Worley"};

void FrameTimes(host::Host& host, host::Instance& instance) {
    std::printf("Median time per 1920x1080 8-bit frame (one render thread):\n");
    std::printf("  %-8s %12s %18s\n", "kind", "defaults", "8 contour lines");
    for (int kind = 1; kind <= 4; ++kind) {
        instance.SetPopup("NoiseType", kind);
        instance.SetCheckbox("LinesVisible", false);
        const double plain = MedianFrameMs(host, PF_PixelFormat_ARGB32, 5);
        instance.SetCheckbox("LinesVisible", true);
        instance.SetNumber("LinesCount", 8);
        const double lines = MedianFrameMs(host, PF_PixelFormat_ARGB32, 5);
        std::printf("  %-8s %9.1f ms %15.1f ms\n", Kinds[kind - 1], plain, lines);
    }
    instance.SetPopup("NoiseType", 1);
    instance.SetCheckbox("LinesVisible", false);
    instance.SetNumber("LinesCount", 4);
    for (const auto& [name, format] :
         {std::pair{"16-bit", PF_PixelFormat_ARGB64}, std::pair{"float", PF_PixelFormat_ARGB128}}) {
        std::printf("  Fluid, %s frame: %.1f ms\n", name, MedianFrameMs(host, format, 5));
    }
}

// The steps of one frame timed apart, in this process's own copy of the renderer, with the
// GPU finished at every step.
struct Breakdown {
    double checkout = 0, prepare = 0, noisePass = 0, gradients = 0, reduction = 0, output = 0,
           readBack = 0, checkin = 0;
    double Total() const { return checkout + prepare + noisePass + output + readBack + checkin; }
};

Breakdown FrameSteps(host::Host& host, PF_PixelFormat format,
                     AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data,
                     bool convertingReadBack = false) {
    using namespace AESDK_OpenGL;
    Breakdown b;
    host::RenderWorld input(Width, Height, format);
    host::RenderWorld output(Width, Height, format);
    PF_InData in = host.MakeInData();
    in.width = Width;
    in.height = Height;
    const AEGP_SuiteHandler suites(in.pica_basicP);
    RenderParams params(&in);
    b.checkout = TimeMs([&] { params.ReadRenderParams(); });
    const PixelFormatDetails pixels = PixelFormatInfo(format);
    b.prepare = TimeMs([&] { PrepareRenderTargets(data, Width, Height); });
    b.noisePass = TimeMs([&] {
        AttachColorTarget(data, data.reducedTexture);
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderNoisePass(&in, suites, data, params, Width, Height, 0, 0, pixels.multiplier16bit);
        glFinish();
    });
    // The parts of the noise pass around its draw, timed alone.
    b.gradients = TimeMs([&] {
        const LockedHandle lock(suites, params.Gradient);
        GLuint texture = MakeGradientTexture(LockedGradient(lock));
        glFinish();
        glDeleteTextures(1, &texture);
    });
    b.reduction = TimeMs([&] {
        DrawTexturePass(data, Width, Height, data.noiseTexture, 3);
        glFinish();
    });
    b.output = TimeMs([&] {
        FitOutputTarget(data, convertingReadBack ? GL_FLOAT : pixels.glPixelType);
        AttachColorTarget(data, data.outputTexture);
        glClear(GL_COLOR_BUFFER_BIT);
        OutputPass(data, Width, Height, data.reducedTexture, pixels.multiplier16bit);
        glFinish();
    });
    b.readBack = TimeMs([&] {
        DownloadResult(data, suites, input.World(), output.World(), &in, format,
                       pixels.bytesPerPixel, pixels.glPixelType);
    });
    b.checkin = TimeMs([&] { params.CheckinRenderParams(&in); });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return b;
}

void WhereTheTimeGoes(host::Host& host) {
    using namespace AESDK_OpenGL;
    // This process holds a second copy of the renderer; its hidden windows need class names
    // that the loaded module's copy does not use.
    WindowClassCounter = 1000000;
    if (const PF_Err err = CreateCommonData(); err != PF_Err_NONE) {
        throw err;
    }
    {
        const SavedWglContext saved;
        const std::shared_ptr<AESDK_OpenGL_EffectRenderData> data = CurrentRenderContext();
        OpenContext(*data, CommonData.get());
        data->initialized = true;
        data->MakeRenderContextCurrent();
        FrameSteps(host, PF_PixelFormat_ARGB32, *data);  // programs and targets made
        std::vector<Breakdown> runs;
        for (int k = 0; k < 5; ++k) {
            runs.push_back(FrameSteps(host, PF_PixelFormat_ARGB32, *data));
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Breakdown& a, const Breakdown& b) { return a.Total() < b.Total(); });
        const Breakdown& b = runs[runs.size() / 2];
        const double draw = b.noisePass - b.gradients - b.reduction;
        const double outside = b.Total() - draw;
        std::printf("\nOne Fluid 8-bit frame, step by step (GPU finished after each step):\n");
        std::printf(
            "  parameter checkout %.2f ms, targets %.2f ms, noise pass %.2f ms (of which "
            "gradient table %.2f ms, reduction %.2f ms),\n  output pass %.2f ms, read-back "
            "and copy %.2f ms, check-in %.2f ms; total %.1f ms\n",
            b.checkout, b.prepare, b.noisePass, b.gradients, b.reduction, b.output, b.readBack,
            b.checkin, b.Total());
        std::printf("  outside the noise draw: %.1f ms, %.1f %% of the frame\n", outside,
                    100.0 * outside / b.Total());

        std::printf("\nRead-back and copy of a 1920x1080 frame (median of 5):\n");
        for (const auto& [name, format] :
             {std::pair{"8-bit", PF_PixelFormat_ARGB32}, std::pair{"16-bit", PF_PixelFormat_ARGB64},
              std::pair{"float", PF_PixelFormat_ARGB128}}) {
            std::vector<double> converting;
            std::vector<double> matching;
            for (int k = 0; k < 5; ++k) {
                converting.push_back(FrameSteps(host, format, *data, true).readBack);
                matching.push_back(FrameSteps(host, format, *data).readBack);
            }
            std::printf(
                "  %-6s  float target read converting: %7.1f ms   matching target: "
                "%6.1f ms\n",
                name, Median(converting), Median(matching));
        }
    }
    ReleaseRenderContexts();
}

void FirstFrameOnANewThread(host::Host& host) {
    double first = 0;
    double second = 0;
    std::thread thread([&] {
        first = TimeMs([&] { RenderOne(host, PF_PixelFormat_ARGB32); });
        second = TimeMs([&] { RenderOne(host, PF_PixelFormat_ARGB32); });
    });
    thread.join();
    std::printf(
        "\nFirst frame on a new render thread (context, three programs, targets): "
        "%.1f ms; its next frame: %.1f ms\n",
        first, second);
}

void FramesPerSecond(host::Host& host) {
    constexpr int Frames = 12;
    std::printf("\nFrames per second, 1920x1080 8-bit Fluid, %d frames:\n", Frames);
    for (const int threads : {1, 2, 4}) {
        std::atomic<int> next{0};
        std::barrier start(threads + 1);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                RenderOne(host, PF_PixelFormat_ARGB32);  // the thread's context and targets
                start.arrive_and_wait();
                for (int k = next++; k < Frames; k = next++) {
                    RenderOne(host, PF_PixelFormat_ARGB32, k);
                }
            });
        }
        start.arrive_and_wait();
        const double ms = TimeMs([&] {
            for (std::thread& worker : workers) {
                worker.join();
            }
        });
        std::printf("  %d render thread%s: %.2f frames/s\n", threads, threads == 1 ? " " : "s",
                    Frames * 1000.0 / ms);
    }
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host::Host host;
    if (host.Command(PF_Cmd_GLOBAL_SETUP) != PF_Err_NONE) {
        std::fprintf(stderr, "render_bench: global set-up failed\n");
        return 1;
    }
    {
        host::Instance instance(host);
        if (instance.Setup() != PF_Err_NONE) {
            std::fprintf(stderr, "render_bench: parameter set-up failed\n");
            return 1;
        }
        FrameTimes(host, instance);
        std::printf("Peak memory (resident) after rendering on one thread: %.1f MB\n",
                    PeakMegabytes());
        try {
            WhereTheTimeGoes(host);
        } catch (const AESDK_OpenGL::AESDK_OpenGL_Fault& fault) {
            std::printf("the step-by-step frame failed with GL fault %d\n", fault.code);
        } catch (PF_Err err) {
            std::printf("the step-by-step frame failed with error %d\n", err);
        }
        FirstFrameOnANewThread(host);
        FramesPerSecond(host);
    }
    std::printf(
        "\nPeak memory (resident) at the end: %.1f MB (every render thread keeps its "
        "targets until global set-down; this run made 9 render threads)\n",
        PeakMegabytes());
    host.Command(PF_Cmd_GLOBAL_SETDOWN);
    return 0;
}
