// The tool's pieces for command-line values: whole numbers with range checks, frame times as
// the host's 32-bit record holds them, and layer pixels brought to the frame's depth.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "host/render_world.h"
#include "host/world_depth.h"
#include "tools/frame_times.h"
#include "tools/whole_number.h"

namespace {

// The largest value the host's A_long holds. The cases below expect 2147483647 to equal it, so it
// serves both as an upper range bound and as the last frame a full-range clock reaches.
constexpr long long IntMax = std::numeric_limits<A_long>::max();

// WholeNumberIn accepts only decimal digits, with an optional leading minus sign, inside the
// inclusive range [low, high]. Leading zeros still read as decimal. Hex, a plus sign, spaces on
// either side, a fraction and the empty string all give nullopt. The last two cases show that
// overflow is refused rather than wrapped: 4294967296 is 2^32, which would read as 0 if truncated
// to 32 bits.
TEST(WholeNumberTest, DecimalDigitsWithinTheRangeAndNothingElse) {
    // One case: the text to parse, the inclusive bounds, and the expected result, where nullopt
    // means the text must be refused.
    const struct {
        const char* text;
        long long low;
        long long high;
        std::optional<long long> value;
    } cases[] = {
        {"42", 0, 100, 42},
        {"010", 0, 100, 10},  // decimal, not octal
        {"0x10", 0, 100, std::nullopt},
        {"+5", 0, 100, std::nullopt},
        {" 5", 0, 100, std::nullopt},
        {"5 ", 0, 100, std::nullopt},
        {"5.0", 0, 100, std::nullopt},
        {"", 0, 100, std::nullopt},
        {"-3", -5, 5, -3},
        {"-3", 0, 5, std::nullopt},
        {"101", 0, 100, std::nullopt},
        {"2147483647", 0, IntMax, IntMax},
        {"4294967296", 0, IntMax, std::nullopt},            // not cut to 0
        {"99999999999999999999", 0, IntMax, std::nullopt},  // beyond 64 bits
    };
    for (const auto& c : cases) {
        // The quotes around the text in the failure message make the empty and space-padded cases
        // visible.
        EXPECT_EQ(tool::WholeNumberIn(c.text, c.low, c.high), c.value) << "'" << c.text << "'";
    }
}

// Converts a host time record to seconds as current_time / time_scale. Both are cast to double so
// the division is not integer division; 45000 units at a scale of 30000 gives 1.5 s.
double Seconds(const tool::HostTime& t) {
    return static_cast<double>(t.current_time) / static_cast<double>(t.time_scale);
}

// LastFrame is the largest k whose time k × time_step still fits in the 32-bit current_time. Per
// the case comment, 29.97 fps takes 100 units a frame, so 2147483647 / 100 gives 21474836. At
// 0.001 fps the last frame is 2147483, a thousandth of 2147483647.
TEST(FrameClockTest, FramesLieAtTheirTimeUpToTheLastTheRecordHolds) {
    const struct {
        double fps;
        A_long last_frame;
    } cases[] = {
        {30, IntMax},
        {29.97, 21474836},  // 2997 per 100 seconds: 100 units a frame
        {1000, IntMax},
        {0.001, 2147483},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const tool::FrameClock clock(c.fps);
        EXPECT_EQ(clock.LastFrame(), c.last_frame);
        // Checks frame 0, 1, 1000 and the last frame. The tolerance grows with k, at one part in a
        // billion of the frame's time.
        for (const long long k : {0LL, 1LL, 1000LL, static_cast<long long>(c.last_frame)}) {
            const tool::HostTime t = clock.Frame(k);
            EXPECT_NEAR(Seconds(t), static_cast<double>(k) / c.fps, 1e-9 * (k + 1) / c.fps) << k;
            // Whatever scale the clock picks, time_scale / time_step must give back the requested
            // rate.
            EXPECT_NEAR(static_cast<double>(t.time_scale) / t.time_step, c.fps, 1e-12);
        }
        // One frame past LastFrame no longer fits the record and must throw, not wrap.
        EXPECT_THROW(clock.Frame(static_cast<long long>(c.last_frame) + 1), std::invalid_argument);
    }
}

// At picks a time_scale whose unit is at most a thousandth of a frame, unless that would overflow
// current_time, and then a coarser one. At 30 fps, 100000 s at 1/30000 would need 3e9 units, more
// than 2147483647, so the case allows 1/3000 (3e8 units). At 71582788 s, 71582788 × 30 =
// 2147483640 still fits with whole frames. The unit column is only an upper bound on the step.
TEST(FrameClockTest, TimesKeepAThousandthOfAFrameWhileTheRecordHoldsIt) {
    const struct {
        double fps;
        double seconds;
        double unit;  // the largest step of time the record may have
    } cases[] = {
        {30, 0.001, 1 / 30000.0}, {30, 1.5, 1 / 30000.0},     {29.97, 12.345, 1 / 29970.0},
        {30, 100000, 1 / 3000.0}, {1000, 3000, 1 / 100000.0}, {30, 71582788, 1 / 30.0},
        {0.001, 2e9, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps, " + std::to_string(c.seconds) + " s");
        const tool::HostTime t = tool::FrameClock(c.fps).At(c.seconds);
        // The small relative margin absorbs rounding in the double division; it does not loosen
        // the bound.
        EXPECT_LE(1.0 / t.time_scale, c.unit * (1 + 1e-12));
        // The stored time must be the nearest unit, within half a step.
        EXPECT_NEAR(Seconds(t), c.seconds, 0.5 / t.time_scale);
        EXPECT_NEAR(static_cast<double>(t.time_scale) / t.time_step, c.fps, 1e-12);
    }
    const tool::FrameClock clock(30);
    // LatestTime itself is accepted. Anything a second later, negative, NaN or infinite throws.
    EXPECT_NO_THROW(clock.At(clock.LatestTime()));
    for (const double bad : {clock.LatestTime() + 1, -1.0, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(clock.At(bad), std::invalid_argument) << bad;
    }
}

// Per the comment below, rates are rounded to thousandths, so 0.0005 becomes 0.001 and is accepted
// while 0.0004 becomes 0 and is refused. Zero, negative, NaN and infinite rates throw, and so do
// 1e-9 and 1000.5.
TEST(FrameClockTest, RefusesRatesTheRecordCannotExpress) {
    for (const double fps : {0.0, 1e-9, 0.0004, -30.0, 1000.5, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(tool::FrameClock{fps}, std::invalid_argument) << fps;
    }
    EXPECT_NO_THROW(tool::FrameClock{0.0005});  // a thousandth, rounded
}

// Sources with row padding, read by their row bytes; every pixel of a 2x2 world is checked.
TEST(LayerDepthTest, PixelsAreConvertedByOneScaleAndKeepTheirPlace) {
    // The origin (5, 7) must carry over unchanged to the converted world.
    host::RenderWorld eight(2, 2, PF_PixelFormat_ARGB32, 3, 5, 7);
    eight.At<PF_Pixel8>(0, 0) = {255, 128, 0, 255};
    eight.At<PF_Pixel8>(1, 1) = {51, 1, 2, 3};
    const auto sixteen =
        host::WorldAtDepth(*eight.World(), PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64);
    ASSERT_EQ(sixteen->Format(), PF_PixelFormat_ARGB64);
    EXPECT_EQ(sixteen->World()->origin_x, 5);
    EXPECT_EQ(sixteen->World()->origin_y, 7);
    const auto same16 = [](const PF_Pixel16& p, const PF_Pixel16& q) {
        return p.alpha == q.alpha && p.red == q.red && p.green == q.green && p.blue == q.blue;
    };
    // 8 to 16 bits scales by 32768 / 255 and rounds to nearest: 255 gives 32768, and 128 gives
    // 16448.25, so 16448.
    EXPECT_TRUE(same16(sixteen->At<PF_Pixel16>(0, 0), {32768, 16448, 0, 32768}));
    // The same rounding gives 51 → 6553.6 → 6554, 1 → 128.5 → 129, 2 → 257.0 → 257 and 3 → 385.5 →
    // 386.
    EXPECT_TRUE(same16(sixteen->At<PF_Pixel16>(1, 1), {6554, 129, 257, 386}));
    EXPECT_TRUE(same16(sixteen->At<PF_Pixel16>(1, 0), {0, 0, 0, 0}));

    // Converting back to 8 bits must restore every original pixel exactly, for example 16448 × 255
    // / 32768 = 128.0.
    const auto back =
        host::WorldAtDepth(*sixteen->World(), PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB32);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        const PF_Pixel8& p = back->At<PF_Pixel8>(x, y);
        const PF_Pixel8& q = eight.At<PF_Pixel8>(x, y);
        EXPECT_TRUE(p.alpha == q.alpha && p.red == q.red && p.green == q.green && p.blue == q.blue)
            << x << "," << y;
    }

    host::RenderWorld floats(1, 1, PF_PixelFormat_ARGB128, 2);
    // Out-of-range float channels: 1.5 and -0.25 clamp to 255 and 0 in 8 bits, and 0.5 × 255 =
    // 127.5 rounds up to 128.
    floats.At<PF_PixelFloat>(0, 0) = {1.0f, 0.5f, 1.5f, -0.25f};
    const auto clamped =
        host::WorldAtDepth(*floats.World(), PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB32);
    const PF_Pixel8& c = clamped->At<PF_Pixel8>(0, 0);
    EXPECT_EQ((std::array<int, 4>{c.alpha, c.red, c.green, c.blue}),
              (std::array<int, 4>{255, 128, 255, 0}));
    // 16 bits to float divides by 32768, so 32768 becomes 1.0 and 16448 becomes 16448/32768.
    const auto unclamped =
        host::WorldAtDepth(*sixteen->World(), PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128);
    const PF_PixelFloat& f = unclamped->At<PF_PixelFloat>(0, 0);
    EXPECT_EQ((std::array<float, 4>{f.alpha, f.red, f.green, f.blue}),
              (std::array<float, 4>{1.0f, 16448 / 32768.0f, 0.0f, 1.0f}));
}

}  // namespace
