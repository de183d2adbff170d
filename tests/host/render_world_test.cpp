// Host worlds as the effect and the tool's layer reading rely on them: every pixel zero and the
// padding after each row marked when made, and the pixels of a large world taking memory only as
// rows are written, so that a layer file refused half-way costs only what it stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "host/render_world.h"

namespace {

TEST(RenderWorldTest, StartsZeroWithItsPaddingMarked) {
    for (const PF_PixelFormat format :
         {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        for (const A_long padding : {0, 3}) {
            host::RenderWorld world(7, 5, format, padding);
            const size_t row_bytes = 7 * world.PixelBytes();
            for (A_long y = 0; y < world.Height(); ++y) {
                for (size_t i = 0; i < row_bytes; ++i) {
                    ASSERT_EQ(world.Row(y)[i], 0) << format << " row " << y << " byte " << i;
                }
            }
            EXPECT_TRUE(world.PaddingIntact()) << format;
            if (padding != 0) {
                world.Row(4)[row_bytes] = 0;  // the first byte after the last row's pixels
                EXPECT_FALSE(world.PaddingIntact()) << format;
            }
        }
    }
}

// The resident size of this process, in bytes.
size_t Resident() {
    size_t pages = 0;
    size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(RenderWorldTest, TakesMemoryOnlyAsRowsAreWritten) {
    const size_t before = Resident();
    // The largest layer at float: 4 GiB.
    host::RenderWorld world(host::MaxLayerSide, host::MaxLayerSide, PF_PixelFormat_ARGB128);
    EXPECT_LT(Resident() - before, size_t{64} << 20);
    for (A_long y = 0; y < 64; ++y) {
        world.At<PF_PixelFloat>(0, y).alpha = 1;
        world.At<PF_PixelFloat>(host::MaxLayerSide - 1, y).alpha = 1;
    }
    EXPECT_LT(Resident() - before, size_t{128} << 20);
    EXPECT_EQ(world.At<PF_PixelFloat>(5, host::MaxLayerSide - 1).red, 0);
}

}  // namespace
