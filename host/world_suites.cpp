/*
 * Implements the world services a module reaches through the registry: world creation and
 * disposal, a float pixel iteration shared over several threads, and typed pixel accessors. A map
 * from pixel address to format answers every format question, so any record sharing a world's data
 * pointer is recognised. Worlds made by NewWorld are owned in a second map under the same key
 * until disposed, and a fault record, copied under its lock on each call, lets a test make a
 * service answer an error.
 */
#include "host/world_suites.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/base_suites.h"
#include "host/render_world.h"
#include "host/suite_registry.h"

namespace host {
namespace {

std::mutex registry_mutex;
std::map<const void*, PF_PixelFormat>& Formats() {
    static std::map<const void*, PF_PixelFormat> formats;
    return formats;
}

std::mutex faults_mutex;
WorldSuiteFaults faults;
// Returns a copy, so one call works from one consistent set of codes even if a test changes them
// meanwhile.
WorldSuiteFaults Faults() {
    std::lock_guard lock(faults_mutex);
    return faults;
}

std::atomic<std::size_t> iterated_pixels{0};

// Worlds made through PF_NewWorld, by their pixel address.
std::mutex new_worlds_mutex;
std::map<const void*, std::unique_ptr<RenderWorld>>& NewWorlds() {
    static std::map<const void*, std::unique_ptr<RenderWorld>> worlds;
    return worlds;
}

// Hands out the world's pixels (or the given pixel) when the world has the accessor's format.
template <class Pixel>
PF_Err PixelData(PF_PixelFormat wanted, PF_Err fault, PF_EffectWorld* world, PF_PixelPtr pixel,
                 Pixel** out) {
    // A null out pointer is refused before anything is written; otherwise out is cleared first, so
    // a refusal leaves no pointer behind.
    if (out == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *out = nullptr;
    if (world == nullptr || WorldPixelFormat(world) != wanted) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *out = static_cast<Pixel*>(pixel != nullptr ? pixel : world->data);
    return fault;
}

PF_Err PixelData8(PF_EffectWorld* world, PF_PixelPtr pixel, PF_Pixel8** out) {
    return PixelData(PF_PixelFormat_ARGB32, Faults().pixel_data8, world, pixel, out);
}
PF_Err PixelData16(PF_EffectWorld* world, PF_PixelPtr pixel, PF_Pixel16** out) {
    return PixelData(PF_PixelFormat_ARGB64, Faults().pixel_data16, world, pixel, out);
}
PF_Err PixelDataFloat(PF_EffectWorld* world, PF_PixelPtr pixel, PF_PixelFloat** out) {
    return PixelData(PF_PixelFormat_ARGB128, Faults().pixel_data_float, world, pixel, out);
}

PF_Err NewWorld(PF_ProgPtr, A_long width, A_long height, PF_Boolean, PF_PixelFormat format,
                PF_EffectWorld* world) {
    if (world == nullptr || width < 0 || height < 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    auto made = std::make_unique<RenderWorld>(width, height, format);
    *world = *made->World();
    std::lock_guard lock(new_worlds_mutex);
    NewWorlds()[world->data] = std::move(made);
    return PF_Err_NONE;
}

PF_Err DisposeWorld(PF_ProgPtr, PF_EffectWorld* world) {
    std::unique_ptr<RenderWorld> disposed;
    {
        std::lock_guard lock(new_worlds_mutex);
        // Looked up by pixel address, so any copy of a record NewWorld made disposes it; a null or
        // unknown world is refused and left untouched.
        const auto found = world != nullptr ? NewWorlds().find(world->data) : NewWorlds().end();
        if (found == NewWorlds().end()) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Moved out under the lock and destroyed when the function returns, after the lock is
        // released; the caller's record is then zeroed.
        disposed = std::move(found->second);
        NewWorlds().erase(found);
    }
    *world = PF_EffectWorld{};
    return PF_Err_NONE;
}

PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
    if (format == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *format = PF_PixelFormat_INVALID;
    if (const PF_Err fault = Faults().get_pixel_format; fault != PF_Err_NONE) {
        return fault;
    }
    *format = WorldPixelFormat(world);
    // On an injected fault, a null world, or pixels the host did not register, the caller reads
    // PF_PixelFormat_INVALID.
    return *format == PF_PixelFormat_INVALID ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
}

PF_PixelFloat* FloatPixel(PF_EffectWorld* world, A_long x, A_long y) {
    auto* row =
        static_cast<std::uint8_t*>(world->data) + static_cast<std::ptrdiff_t>(y) * world->rowbytes;
    return reinterpret_cast<PF_PixelFloat*>(row) + x;
}

// Calls the pixel function for every pixel of the area of dst (all of dst when no area), rows
// shared out over several threads; the first error stops the iteration and is the answer.
PF_Err IterateFloat(PF_InData*, A_long, A_long, PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PF_IteratePixelFloatFunc pixel_function, PF_EffectWorld* dst) {
    if (const PF_Err fault = Faults().iterate; fault != PF_Err_NONE) {
        return fault;
    }
    if (dst == nullptr || pixel_function == nullptr ||
        WorldPixelFormat(dst) != PF_PixelFormat_ARGB128) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // A null or non-float source is not an error: every input pixel is then zero, as are source
    // pixels outside src's size.
    const bool src_float = src != nullptr && WorldPixelFormat(src) == PF_PixelFormat_ARGB128;
    PF_Rect rect = area != nullptr ? *area : PF_Rect{0, 0, dst->width, dst->height};
    // The area is clipped to dst: {-5, -5, 10, 10} on an 8 by 8 world becomes {0, 0, 8, 8}; an
    // empty or inverted area makes no call.
    rect.left = std::max<A_long>(rect.left, 0);
    rect.top = std::max<A_long>(rect.top, 0);
    rect.right = std::min(rect.right, dst->width);
    rect.bottom = std::min(rect.bottom, dst->height);

    std::atomic<PF_Err> first_error{PF_Err_NONE};
    std::atomic<A_long> next_row{rect.top};
    const auto work = [&] {
        std::size_t calls = 0;
        // Adds this thread's calls, the failing one included, to the shared total when work
        // returns, early return on error too.
        const struct Count {
            std::size_t& calls;
            ~Count() { iterated_pixels += calls; }
        } count{calls};
        // Each thread takes the next row from the shared counter, so every row is done once; after
        // an error other threads stop at their next row, not mid-row.
        for (A_long y = next_row++; y < rect.bottom && first_error == PF_Err_NONE; y = next_row++) {
            for (A_long x = rect.left; x < rect.right; ++x) {
                PF_PixelFloat none{};
                PF_PixelFloat* in =
                    src_float && x < src->width && y < src->height ? FloatPixel(src, x, y) : &none;
                ++calls;
                if (const PF_Err err = pixel_function(refcon, x, y, in, FloatPixel(dst, x, y));
                    err != PF_Err_NONE) {
                    PF_Err expected = PF_Err_NONE;
                    // Only the first error stored is kept; later ones from other threads are
                    // dropped.
                    first_error.compare_exchange_strong(expected, err);
                    return;
                }
            }
        }
    };
    // Up to three helpers besides the caller: with 8 hardware threads, min(3, 7) = 3, four in all;
    // when hardware_concurrency reports 0 or 1 the caller works alone. The pixel function may run
    // on up to four threads at once.
    const unsigned helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        threads.emplace_back(work);
    }
    work();
    // Joins the helpers before first_error is read and before the locals they reference go out of
    // scope.
    threads.clear();
    return first_error;
}

PF_WorldSuite2 WorldSuite = {NewWorld, DisposeWorld, GetPixelFormat};
PF_iterateFloatSuite1 IterateFloatSuite = {IterateFloat};
PF_PixelDataSuite1 PixelDataSuite = {PixelData8, PixelData16, PixelDataFloat};

}  // namespace

void InstallWorldSuites() {
    static std::once_flag once;
    std::call_once(once, [] {
        InstallBaseSuites();
        SuiteRegistry& registry = SuiteRegistry::Instance();
        registry.Register(&WorldSuite);
        registry.Register(&IterateFloatSuite);
        registry.Register(&PixelDataSuite);
        UtilCallbacks()->get_pixel_data8 = PixelData8;
        UtilCallbacks()->get_pixel_data16 = PixelData16;
    });
}

void RegisterWorldPixels(const void* data, PF_PixelFormat format) {
    std::lock_guard lock(registry_mutex);
    Formats()[data] = format;
}

void UnregisterWorldPixels(const void* data) {
    std::lock_guard lock(registry_mutex);
    Formats().erase(data);
}

PF_PixelFormat WorldPixelFormat(const PF_EffectWorld* world) {
    if (world == nullptr || world->data == nullptr) {
        return PF_PixelFormat_INVALID;
    }
    std::lock_guard lock(registry_mutex);
    const auto found = Formats().find(world->data);
    return found != Formats().end() ? found->second : PF_PixelFormat_INVALID;
}

void SetWorldSuiteFaults(const WorldSuiteFaults& new_faults) {
    std::lock_guard lock(faults_mutex);
    // Replaces every code at once; calls that already copied the record keep the old codes.
    faults = new_faults;
}

void ResetWorldSuiteFaults() {
    SetWorldSuiteFaults(WorldSuiteFaults{});
}

std::size_t IteratedPixels() {
    // Each worker adds its calls as it finishes, so the total is complete once IterateFloat has
    // returned.
    return iterated_pixels.load();
}

void ResetIteratedPixels() {
    iterated_pixels = 0;
}

}  // namespace host
