// Prints, for 1920x1080 frames: the floor (the whole frame with a trivial fragment shader); the
// frame time of each noise kind (defaults, and with 8 contour lines) with the general noise
// program and with the program built for the frame's switches, alternating in one run, each
// beside the floor (and beside a noise source read from a file, when one is given as the
// argument: an earlier version, say); a frame step by step beside the same frame whole; the
// compile time of a new switch combination; the read-back of 8- and 16-bit frames through a
// float target (converting read-back) and through a matching target; the same frames through
// the loaded module; the first frame on a new render thread; frames per second with 1, 2 and 4
// render threads; and the peak memory. Run from the build tree, or set KAVEL_MODULE_PATH.
#include <glbinding/gl33core/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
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
#include "host/world_suites.h"
#include "render/download.h"
#include "render/noise_pass.h"
#include "render/noise_variant.h"
#include "render/pass_textures.h"
#include "render/passes.h"
#include "render/pixel_formats.h"
#include "render/render_targets.h"
#include "render/shader_program.h"
#include "sdk/AEGP_SuiteHandler.h"
#include "shaders/shader_sources.h"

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

const char* const Kinds[] = {"Fluid", "Voronoi", "Smoke", "Worley"};

// A kind with its defaults, or with 8 contour lines (their alpha noise at its defaults).
void SetFrame(host::Instance& instance, int kind, bool lines) {
    instance.SetPopup("NoiseType", kind);
    instance.SetCheckbox("LinesVisible", lines);
    instance.SetNumber("LinesCount", lines ? 8 : 4);
}

// The noise program a frame of the bench's own renderer draws with.
enum class NoiseProgram {
    ForTheSwitches,  // as the module draws: built for the frame's switch values
    General,         // the source without defines, every switch a uniform
    Trivial,         // a fragment shader that does next to nothing: the floor
    Other,           // a noise source read from a file (an earlier version, say)
};

const char* const TrivialFragment = R"glsl(#version 330
in vec2 out_uvs;
out vec4 colourOut;
void main() { colourOut = vec4(out_uvs, 0.5, 1.0); }
)glsl";

// The steps of one frame timed apart, in this process's own copy of the renderer, with the
// GPU finished at every step. The noise pass holds the gradient tables and the reduction, which
// are timed again on their own afterwards.
struct Breakdown {
    double checkout = 0, prepare = 0, noisePass = 0, gradients = 0, reduction = 0, output = 0,
           readBack = 0, checkin = 0;
    double whole = 0;  // from the checkout to the check-in
    double Total() const { return checkout + prepare + noisePass + output + readBack + checkin; }
};

// This process's own copy of the renderer (beside the loaded module's), with its own render
// data whose context is current while it lives.
class OwnRenderer {
  public:
    // otherSource: a noise fragment source to compare with, or empty.
    OwnRenderer(host::Host& host, const std::string& otherSource) : host_(host) {
        using namespace AESDK_OpenGL;
        data_ = CurrentRenderContext();
        OpenContext(*data_, CommonData.get());
        data_->initialized = true;
        data_->MakeRenderContextCurrent();
        trivial_ = BuildShaderProgram(quadVertexShader, TrivialFragment,
                                      {AttribKind::Position, AttribKind::UVs});
        if (!otherSource.empty()) {
            other_ = BuildShaderProgram(quadVertexShader, otherSource.c_str(),
                                        {AttribKind::Position, AttribKind::UVs});
        }
    }
    ~OwnRenderer() {
        data_->MakeRenderContextCurrent();
        glDeleteProgram(trivial_);
        glDeleteProgram(other_);
    }
    OwnRenderer(const OwnRenderer&) = delete;
    OwnRenderer& operator=(const OwnRenderer&) = delete;

    AESDK_OpenGL::AESDK_OpenGL_EffectRenderData& data() { return *data_; }

    // The frame as the module draws it, timed as a whole; the read-back is its only wait.
    double FrameMs(NoiseProgram program, PF_PixelFormat format = PF_PixelFormat_ARGB32) {
        return Frame(program, format, false, false).whole;
    }
    Breakdown FrameSteps(NoiseProgram program, PF_PixelFormat format = PF_PixelFormat_ARGB32,
                         bool convertingReadBack = false) {
        return Frame(program, format, true, convertingReadBack);
    }

  private:
    Breakdown Frame(NoiseProgram program, PF_PixelFormat format, bool stepByStep,
                    bool convertingReadBack);

    host::Host& host_;
    std::shared_ptr<AESDK_OpenGL::AESDK_OpenGL_EffectRenderData> data_;
    GLuint trivial_ = 0;
    GLuint other_ = 0;
};

Breakdown OwnRenderer::Frame(NoiseProgram program, PF_PixelFormat format, bool stepByStep,
                             bool convertingReadBack) {
    using namespace AESDK_OpenGL;
    AESDK_OpenGL_EffectRenderData& data = *data_;
    data.MakeRenderContextCurrent();
    const auto finish = [stepByStep] {
        if (stepByStep) {
            glFinish();
        }
    };
    Breakdown b;
    host::RenderWorld input(Width, Height, format);
    host::RenderWorld output(Width, Height, format);
    PF_InData in = host_.MakeInData();
    in.width = Width;
    in.height = Height;
    const AEGP_SuiteHandler suites(in.pica_basicP);
    RenderParams params(&in);
    const auto start = Clock::now();
    b.checkout = TimeMs([&] { params.ReadRenderParams(); });
    const PixelFormatDetails pixels = PixelFormatInfo(format);
    b.prepare = TimeMs([&] {
        PrepareRenderTargets(
            data, Width, Height,
            program == NoiseProgram::ForTheSwitches ? NoiseVariantFor(params) : NoiseVariant{});
        if (program == NoiseProgram::Trivial) {
            data.noiseProgram = trivial_;
        } else if (program == NoiseProgram::Other) {
            data.noiseProgram = other_;
        }
    });
    b.noisePass = TimeMs([&] {
        AttachColorTarget(data, data.reducedTexture);
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        RenderNoisePass(&in, suites, data, params, Width, Height, 0, 0, pixels.multiplier16bit);
        finish();
    });
    b.output = TimeMs([&] {
        FitOutputTarget(data, convertingReadBack ? GL_FLOAT : pixels.glPixelType);
        AttachColorTarget(data, data.outputTexture);
        glClear(GL_COLOR_BUFFER_BIT);
        OutputPass(data, Width, Height, data.reducedTexture, pixels.multiplier16bit);
        finish();
    });
    b.readBack = TimeMs([&] {
        DownloadResult(data, suites, input.World(), output.World(), &in, format,
                       pixels.bytesPerPixel, pixels.glPixelType);
    });
    b.checkin = TimeMs([&] { params.CheckinRenderParams(&in); });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    b.whole = Ms(Clock::now() - start);
    if (!stepByStep) {
        return b;
    }
    // The parts of the noise pass around its draw, timed again on their own.
    b.gradients = TimeMs([&] {
        const LockedHandle lock(suites, params.Gradient);
        GLuint texture = MakeGradientTexture(LockedGradient(lock));
        glFinish();
        glDeleteTextures(1, &texture);
    });
    AttachColorTarget(data, data.reducedTexture);
    glViewport(0, 0, Width, Height);
    b.reduction = TimeMs([&] {
        DrawTexturePass(data, Width, Height, data.noiseTexture, 3);
        glFinish();
    });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return b;
}

struct Comparison {
    double other = 0, general = 0, switches = 0, floor = 0;
};

// Median frame times of the general program, the program for the frame's switches, the floor
// and the other source when there is one, alternating so that the machine's load falls on all
// of them alike.
Comparison Compare(OwnRenderer& own, int rounds, bool withOther) {
    std::vector<double> other, general, switches, floor;
    // Programs built and the driver's shaders made before anything is timed.
    for (const NoiseProgram program :
         {NoiseProgram::ForTheSwitches, NoiseProgram::General, NoiseProgram::Trivial}) {
        own.FrameMs(program);
    }
    if (withOther) {
        own.FrameMs(NoiseProgram::Other);
    }
    for (int k = 0; k < rounds; ++k) {
        if (withOther) {
            other.push_back(own.FrameMs(NoiseProgram::Other));
        }
        general.push_back(own.FrameMs(NoiseProgram::General));
        switches.push_back(own.FrameMs(NoiseProgram::ForTheSwitches));
        floor.push_back(own.FrameMs(NoiseProgram::Trivial));
    }
    return {withOther ? Median(other) : 0.0, Median(general), Median(switches), Median(floor)};
}

std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

double FloorMs(OwnRenderer& own) {
    own.FrameMs(NoiseProgram::Trivial);
    std::vector<double> times;
    for (int k = 0; k < 7; ++k) {
        times.push_back(own.FrameMs(NoiseProgram::Trivial));
    }
    return Median(times);
}

void GeneralAgainstSwitches(OwnRenderer& own, host::Instance& instance, const char* otherName) {
    constexpr int Rounds = 3;
    const bool withOther = otherName != nullptr;
    std::printf(
        "Median time per 1920x1080 8-bit frame, this process's own renderer, one render "
        "thread;\n%d rounds alternating %sthe general program, the program for the switches "
        "and the floor (trivial fragment shader):\n",
        Rounds, withOther ? "the noise source of the file given, " : "");
    if (withOther) {
        std::printf("  file: %s\n", otherName);
    }
    std::printf("  %-18s %s%12s %12s %9s %10s %8s\n", "frame",
                withOther ? "        file   file/switches " : "", "general", "switches", "speed-up",
                "floor", "/floor");
    for (int kind = 1; kind <= 4; ++kind) {
        for (const bool lines : {false, true}) {
            SetFrame(instance, kind, lines);
            const Comparison c = Compare(own, Rounds, withOther);
            const std::string name =
                std::string(Kinds[kind - 1]) + (lines ? ", 8 lines" : ", defaults");
            std::printf("  %-18s ", name.c_str());
            if (withOther) {
                std::printf("%9.1f ms %13.1fx ", c.other, c.other / c.switches);
            }
            std::printf("%9.1f ms %9.1f ms %8.1fx %7.1f ms %7.1fx\n", c.general, c.switches,
                        c.general / c.switches, c.floor, c.switches / c.floor);
        }
    }
    SetFrame(instance, 1, false);
}

// The steps, the whole frame in this process's renderer and the same frame through the module,
// alternating: figures taken in different phases of a run differ by the machine's load alone.
void StepByStep(OwnRenderer& own, host::Host& host) {
    own.FrameSteps(NoiseProgram::ForTheSwitches);
    RenderOne(host, PF_PixelFormat_ARGB32);
    std::vector<Breakdown> runs;
    std::vector<double> whole;
    std::vector<double> module;
    for (int k = 0; k < 5; ++k) {
        runs.push_back(own.FrameSteps(NoiseProgram::ForTheSwitches));
        whole.push_back(own.FrameMs(NoiseProgram::ForTheSwitches));
        module.push_back(TimeMs([&] { RenderOne(host, PF_PixelFormat_ARGB32, k); }));
    }
    std::sort(runs.begin(), runs.end(),
              [](const Breakdown& a, const Breakdown& b) { return a.Total() < b.Total(); });
    const Breakdown& b = runs[runs.size() / 2];
    const double draw = b.noisePass - b.gradients - b.reduction;
    const double outside = b.Total() - draw;
    std::printf(
        "\nOne default Fluid 8-bit frame, step by step (GPU finished after each step), "
        "medians of 5 alternating with the whole frame:\n");
    std::printf(
        "  parameter checkout %.2f ms, targets and program %.2f ms, noise pass %.2f ms (of "
        "which gradient table %.2f ms, reduction %.2f ms),\n  output pass %.2f ms, read-back "
        "and copy %.2f ms, check-in %.2f ms; sum %.1f ms\n",
        b.checkout, b.prepare, b.noisePass, b.gradients, b.reduction, b.output, b.readBack,
        b.checkin, b.Total());
    std::printf(
        "  the same frame whole: %.1f ms in this process's renderer, %.1f ms through the "
        "module\n",
        Median(whole), Median(module));
    std::printf("  outside the noise draw: %.1f ms, %.1f %% of the frame\n", outside,
                100.0 * outside / b.Total());
}

// A frame whose switch combination the render data has not built yet pays that program's
// build (compile and link) and the driver's first draw with it; the next frame does not.
void NewCombination(OwnRenderer& own, host::Instance& instance) {
    const char* const cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    std::printf(
        "\nA frame with a switch combination not seen before (first frame, next frame, "
        "difference = the combination's compile); Mesa's shader cache on disk is %s:\n",
        cache != nullptr && std::string(cache) == "true"
            ? "off"
            : "on (MESA_SHADER_CACHE_DISABLE=true for the compile of a combination never "
              "built on this machine)");
    struct Case {
        const char* name;
        int kind;
        bool lines;
        NoiseProgram program;
    };
    for (const Case& c : {Case{"Fluid, defaults", 1, false, NoiseProgram::ForTheSwitches},
                          Case{"Fluid, 8 lines", 1, true, NoiseProgram::ForTheSwitches},
                          Case{"Smoke, 8 lines", 3, true, NoiseProgram::ForTheSwitches},
                          Case{"general program", 1, false, NoiseProgram::General}}) {
        SetFrame(instance, c.kind, c.lines);
        own.data().noisePrograms.Clear();
        const double first = own.FrameMs(c.program);
        const double next = own.FrameMs(c.program);
        std::printf("  %-16s %9.1f ms %9.1f ms %9.1f ms\n", c.name, first, next, first - next);
    }
    own.data().noisePrograms.Clear();
    SetFrame(instance, 1, false);
}

void ReadBack(OwnRenderer& own) {
    std::printf("\nRead-back and copy of a 1920x1080 frame (median of 5):\n");
    for (const auto& [name, format] :
         {std::pair{"8-bit", PF_PixelFormat_ARGB32}, std::pair{"16-bit", PF_PixelFormat_ARGB64},
          std::pair{"float", PF_PixelFormat_ARGB128}}) {
        std::vector<double> converting;
        std::vector<double> matching;
        for (int k = 0; k < 5; ++k) {
            converting.push_back(
                own.FrameSteps(NoiseProgram::ForTheSwitches, format, true).readBack);
            matching.push_back(own.FrameSteps(NoiseProgram::ForTheSwitches, format).readBack);
        }
        std::printf(
            "  %-6s  float target read converting: %7.1f ms   matching target: "
            "%6.1f ms\n",
            name, Median(converting), Median(matching));
    }
}

// Median times of frames through the loaded module, each beside the floor measured alternately
// with it.
void ModuleFrameTimes(OwnRenderer& own, host::Host& host, host::Instance& instance) {
    const auto medians = [&](PF_PixelFormat format) {
        RenderOne(host, format);  // targets and program made
        std::vector<double> module;
        std::vector<double> floor;
        for (int k = 0; k < 5; ++k) {
            module.push_back(TimeMs([&] { RenderOne(host, format, k); }));
            floor.push_back(own.FrameMs(NoiseProgram::Trivial));
        }
        return std::pair{Median(module), Median(floor)};
    };
    std::printf(
        "\nMedian time per 1920x1080 8-bit frame through the loaded module (one render "
        "thread), beside the floor measured alternately with it:\n");
    std::printf("  %-8s %12s %9s %7s %18s %9s %7s\n", "kind", "defaults", "floor", "ratio",
                "8 contour lines", "floor", "ratio");
    for (int kind = 1; kind <= 4; ++kind) {
        SetFrame(instance, kind, false);
        const auto [plain, plainFloor] = medians(PF_PixelFormat_ARGB32);
        SetFrame(instance, kind, true);
        const auto [lines, linesFloor] = medians(PF_PixelFormat_ARGB32);
        std::printf("  %-8s %9.1f ms %6.1f ms %6.1fx %15.1f ms %6.1f ms %6.1fx\n", Kinds[kind - 1],
                    plain, plainFloor, plain / plainFloor, lines, linesFloor, lines / linesFloor);
    }
    SetFrame(instance, 1, false);
    for (const auto& [name, format] :
         {std::pair{"16-bit", PF_PixelFormat_ARGB64}, std::pair{"float", PF_PixelFormat_ARGB128}}) {
        std::printf("  Fluid, %s frame: %.1f ms\n", name, medians(format).first);
    }
}

// Everything measured with the bench's own renderer alive.
void OwnRendererFigures(host::Host& host, host::Instance& instance, const char* otherFile) {
    using namespace AESDK_OpenGL;
    // This process holds a second copy of the renderer; its hidden windows need class names
    // that the loaded module's copy does not use.
    WindowClassCounter = 1000000;
    if (const PF_Err err = CreateCommonData(); err != PF_Err_NONE) {
        throw err;
    }
    // The world suites the read-back uses; the host installs them with its first frame.
    host::InstallWorldSuites();
    {
        const SavedWglContext saved;
        OwnRenderer own(host, otherFile != nullptr ? ReadFile(otherFile) : std::string());
        const double floor = FloorMs(own);
        std::printf(
            "Floor: the whole 1920x1080 8-bit frame with a trivial fragment shader "
            "(median of 7): %.1f ms\n\n",
            floor);
        GeneralAgainstSwitches(own, instance, otherFile);
        StepByStep(own, host);
        NewCombination(own, instance);
        ReadBack(own);
        ModuleFrameTimes(own, host, instance);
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

// Optional argument: a noise fragment source file to compare with, an earlier version say.
int main(int argc, char** argv) {
    const char* otherFile = argc > 1 ? argv[1] : nullptr;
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
        try {
            OwnRendererFigures(host, instance, otherFile);
        } catch (const AESDK_OpenGL::AESDK_OpenGL_Fault& fault) {
            std::printf("the bench's own renderer failed with GL fault %d\n", fault.code);
        } catch (PF_Err err) {
            std::printf("the bench's own renderer failed with error %d\n", err);
        } catch (const std::exception& e) {
            std::printf("the bench's own renderer failed: %s\n", e.what());
        }
        std::printf(
            "Peak memory (resident) after rendering on one thread: %.1f MB (with the bench's "
            "own renderer and its programs)\n",
            PeakMegabytes());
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
