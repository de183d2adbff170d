// Frame times as the host's record holds them: current_time / time_scale seconds, frames
// time_step units apart, each a 32-bit count. A time the record cannot hold is refused, never
// wrapped to another time.
#pragma once

#include <string>

#include "sdk/AE_Types.h"

namespace tool {

struct HostTime {
    A_long current_time = 0;
    A_long time_step = 1;
    A_u_long time_scale = 1;
};

// Refuses (std::invalid_argument) a --time that is not a finite time from 0 seconds.
void CheckTime(double seconds);

// The times of one frame rate, taken in thousandths of a frame per second (29.97 is exact).
class FrameClock {
  public:
    static constexpr double MinFps = 0.001;
    static constexpr double MaxFps = 1000;

    // Throws std::invalid_argument for a rate outside MinFps..MaxFps.
    explicit FrameClock(double fps);

    // The last frame and the latest time in seconds the record holds at this rate.
    A_long LastFrame() const;
    double LatestTime() const;

    // Frame k at k / fps; throws std::invalid_argument beyond LastFrame().
    HostTime Frame(long long k) const;
    // A time in thousandths of a frame, or as fine as the record still holds for late times;
    // throws std::invalid_argument for a negative time or one beyond LatestTime().
    HostTime At(double seconds) const;

  private:
    std::string Rate() const;

    double fps_;
    A_long scale_ = 1;  // units per second
    A_long step_ = 1;   // units per frame
};

}  // namespace tool
