/*
 * Converts frame rates and times in seconds into the host's 32-bit time values. FrameClock keeps
 * the rate as a reduced fraction scale_/step_ of whole numbers. Frame gives frame k as k·step_
 * units of 1/scale_ second. At gives a time in the finest unit whose count still fits an A_long.
 */
#include "tools/frame_times.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "host/param_text.h"

namespace tool {
namespace {
constexpr long long MaxCount = std::numeric_limits<A_long>::max();
}

FrameClock::FrameClock(double fps) : fps_(fps) {
    // The rate is taken in thousandths, so 29.97 becomes 29970. NaN or infinity becomes 0, which
    // the check below rejects, as it rejects any rate that rounds below one thousandth.
    const double thousandths = std::isfinite(fps) ? std::round(fps * 1000.0) : 0;
    if (!(thousandths >= 1 && fps <= MaxFps)) {
        throw std::invalid_argument("--fps must lie in " + host::FormatNumber(MinFps) + ".." +
                                    host::FormatNumber(MaxFps) + " (the host counts thousandths " +
                                    "of a frame per second), not " + host::FormatNumber(fps));
    }
    // The smallest units keep the counts of late frames small.
    const auto scale = static_cast<A_long>(thousandths);
    // Dividing both by their gcd reduces the fraction. 29970/1000 shares 10, giving scale_ 2997
    // and step_ 100. 25 fps gives 25000/1000, reduced to scale_ 25 and step_ 1.
    const A_long common = std::gcd(scale, A_long{1000});
    scale_ = scale / common;
    step_ = 1000 / common;
}

A_long FrameClock::LastFrame() const {
    // This is the largest frame number whose value k·step_ still fits an A_long.
    return static_cast<A_long>(MaxCount / step_);
}

// This is the A_long maximum counted in whole units of 1/scale_ second.
double FrameClock::LatestTime() const {
    return static_cast<double>(MaxCount) / scale_;
}

std::string FrameClock::Rate() const {
    return host::FormatNumber(static_cast<double>(scale_) / step_) + " fps";
}

HostTime FrameClock::Frame(long long k) const {
    if (k < 0 || k > LastFrame()) {
        throw std::invalid_argument("--frames reaches frame " + std::to_string(k) +
                                    "; the host's 32-bit time holds frames up to " +
                                    std::to_string(LastFrame()) + " at " + Rate());
    }
    // k·step_ is computed in long long and fits because k is at most LastFrame.
    return HostTime{static_cast<A_long>(k * step_), step_, static_cast<A_u_long>(scale_)};
}

void CheckTime(double seconds) {
    // The negated form also rejects NaN, because every comparison with NaN is false.
    if (!std::isfinite(seconds) || seconds < 0) {
        throw std::invalid_argument("--time must be a time from 0 seconds, not " +
                                    host::FormatNumber(seconds));
    }
}

HostTime FrameClock::At(double seconds) const {
    CheckTime(seconds);
    // Thousandths of a frame; hundredths, tenths or whole units where they would not fit.
    for (const A_long fraction : {1000, 100, 10, 1}) {
        const double units = std::round(seconds * static_cast<double>(scale_) * fraction);
        if (units <= static_cast<double>(MaxCount)) {
            return HostTime{static_cast<A_long>(units), step_ * fraction,
                            static_cast<A_u_long>(scale_ * fraction)};
        }
    }
    // Only a count that fails to fit even in whole units reaches this, meaning a time past
    // LatestTime.
    throw std::invalid_argument("--time " + host::FormatNumber(seconds) + " lies beyond " +
                                host::FormatNumber(LatestTime()) + " seconds, the latest the " +
                                "host's 32-bit time holds at " + Rate());
}

}  // namespace tool
