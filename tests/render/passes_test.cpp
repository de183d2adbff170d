// Draw helpers and the reduction and output passes, on small textures whose results can be
// worked out by hand.
#include <glbinding/gl33core/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/draw_helpers.h"
#include "render/passes.h"
#include "render/render_targets.h"
#include "tests/render/gl_fixture.h"

using namespace gl33core;
using AESDK_OpenGL::AttachColorTarget;
using AESDK_OpenGL::DrawTexturePass;
using AESDK_OpenGL::OutputPass;
using AESDK_OpenGL::PrepareRenderTargets;
using render_test::GlFixture;
using render_test::MakeFloatTexture;
using render_test::ReadFloatTexture;
using render_test::Texel;

namespace {

// Compares channel by channel, so a failure reports which channel was off.
void ExpectNear(const Texel& actual, const Texel& expected, float tolerance, const char* what) {
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << ", channel " << c;
    }
}

TEST(MatrixTest, ModelviewProjectionMapsTheFrameOntoClipSpace) {
    // For a 1920 x 1080 frame, pixel (0, 0) maps to clip (-1, -1), (1920, 1080) maps to (1, 1) and
    // the centre maps to the origin; m[0] is the x scale 2 / 1920.
    const Mat4 m = FrameModelviewProjection(1920, 1080);
    EXPECT_EQ(MulMat4Vec4(m, {0, 0, 0, 1}), (Vec4{-1, -1, 0, 1}));
    EXPECT_EQ(MulMat4Vec4(m, {1920, 1080, 0, 1}), (Vec4{1, 1, 0, 1}));
    EXPECT_EQ(MulMat4Vec4(m, {960, 540, 0, 1}), (Vec4{0, 0, 0, 1}));
    // Column-major: the translation sits in the last column.
    EXPECT_EQ(m[12], -1.0f);
    EXPECT_EQ(m[13], -1.0f);
    EXPECT_EQ(m[0], 2.0f / 1920.0f);
}

TEST(MatrixTest, ProductIsColumnByColumn) {
    Mat4 a{};
    Mat4 b{};
    // Distinct entries in a and b make any transposed index change the product.
    for (size_t i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(16 - i);
    }
    const Mat4 p = MulMat4(a, b);
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            float sum = 0;
            for (size_t k = 0; k < 4; ++k) {
                // Element (row r, column c) sits at index 4c + r, so row r of a pairs with column
                // c of b.
                sum += a[4 * k + r] * b[4 * c + k];
            }
            EXPECT_EQ(p[4 * c + r], sum) << "row " << r << " column " << c;
        }
    }
}

class PassesTest : public GlFixture {
  protected:
    // A W x H frame; the source of the reduction is 2W x 2H.
    void Prepare(std::int32_t width, std::int32_t height) {
        PrepareRenderTargets(data_, width, height);
        width_ = width;
        height_ = height;
    }
    // Clears to transparent black, so later blending starts from zero and every expected value can
    // be worked out from the source alone.
    void Target(GLuint texture) {
        AttachColorTarget(data_, texture);
        glViewport(0, 0, width_, height_);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

// The mean of the 2 x 2 block of source texels that meet at corner (cx, cy), edges clamped.
Texel CornerMean(const std::vector<Texel>& source, int width, int height, int cx, int cy) {
    Texel sum{};
    for (int y : {cy - 1, cy}) {
        for (int x : {cx - 1, cx}) {
            // Clamping repeats edge texels: at cx = 0 both x values clamp to column 0, so that
            // column counts twice.
            const int sx = std::clamp(x, 0, width - 1);
            const int sy = std::clamp(y, 0, height - 1);
            for (size_t c = 0; c < 4; ++c) {
                sum[c] += source[static_cast<size_t>(sy * width + sx)][c] / 4.0f;
            }
        }
    }
    return sum;
}

TEST_F(PassesTest, ReductionAveragesTheCentreAndFourDiagonalTaps) {
    // The 3 x 2 target reads a 6 x 4 source. Target texel (x, y) is centred on source corner
    // (2x+1, 2y+1), and a linear fetch taken exactly on a corner returns the mean of the four
    // texels that meet there. Example: texel (0, 0) takes corner (1, 1) plus the corners (0, 0),
    // (2, 2), (0, 2) and (2, 0); corner (0, 0) clamps to texel (0, 0) alone.
    Prepare(3, 2);
    const int sw = 6;
    const int sh = 4;
    std::vector<Texel> source;
    for (int i = 0; i < sw * sh; ++i) {
        const float f = static_cast<float>(i);
        // Each channel follows a different pattern (linear, quadratic, sparse steps, falling
        // alpha), so a wrong weight or swapped channel shows up.
        source.push_back({f, f * f / 10.0f, (i % 5 == 0) ? 1.0f : 0.0f, 1.0f - f / 32.0f});
    }
    const GLuint texture = MakeFloatTexture(sw, sh, source);
    Target(data_.reducedTexture);
    DrawTexturePass(data_, width_, height_, texture, BlendModeOff);
    const std::vector<Texel> reduced = ReadFloatTexture(data_.reducedTexture);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const int cx = 2 * x + 1;
            const int cy = 2 * y + 1;
            Texel expected{};
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                const Texel tap = CornerMean(source, sw, sh, cx + dx, cy + dy);
                for (size_t c = 0; c < 4; ++c) {
                    expected[c] += tap[c] / 5.0f;
                }
            }
            // Row 0 of the target comes from rows 0 and 1 of the source: nothing is flipped.
            ExpectNear(reduced[static_cast<size_t>(y * width_ + x)], expected, 1e-4f, "reduced");
        }
    }
    // A pass with BlendModeOff leaves blending disabled and no program bound.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    glDeleteTextures(1, &texture);
}

TEST_F(PassesTest, NormalBlendStoresPremultipliedColour) {
    Prepare(2, 2);
    const GLuint texture = MakeFloatTexture(4, 4, std::vector<Texel>(16, Texel{1, 0, 0, 0.5f}));
    Target(data_.reducedTexture);
    // Red at alpha 0.5 over the cleared target is stored as 0.5 red with alpha 0.5: the colour is
    // multiplied by alpha, and alpha itself is kept.
    DrawTexturePass(data_, width_, height_, texture, BlendModeNormal);
    for (const Texel& texel : ReadFloatTexture(data_.reducedTexture)) {
        ExpectNear(texel, {0.5f, 0, 0, 0.5f}, 1e-6f, "blended");
    }
    glDeleteTextures(1, &texture);
}

TEST_F(PassesTest, OtherBlendModesLeaveBlendingAsItWas) {
    for (const bool enabled : {false, true}) {
        if (enabled) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        // GL_DST_COLOR serves as a marker: if it is still the source factor after SetBlendMode,
        // the mode left the blend function alone.
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        for (const std::int32_t mode : {0, 2, 4, -1}) {
            SetBlendMode(mode);
            EXPECT_EQ(static_cast<bool>(glIsEnabled(GL_BLEND)), enabled) << "mode " << mode;
            GLint source = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &source);
            EXPECT_EQ(static_cast<GLenum>(source), GL_DST_COLOR);
        }
    }
    // BlendModeOff disables blending even when it was enabled before.
    SetBlendMode(BlendModeOff);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

struct OutputCase {
    Texel reduced;  // premultiplied, as the reduction leaves it
    float multiplier;
    Texel expected;  // alpha, red, green, blue
};

TEST_F(PassesTest, OutputPassUnpremultipliesReordersAndScales) {
    const float m16 = 65535.0f / 32768.0f;
    // Case 1 has alpha 0.005 and comes out all zero. Case 2 unpremultiplies 0.25 / 0.5 = 0.5 and
    // 0.1 / 0.5 = 0.2 and moves alpha first. Case 3 divides those results by the multiplier, about
    // 2.0. Case 4 shows values outside 0 to 1 passing through a float target unclamped.
    const OutputCase cases[] = {
        {{0.3f, 0.3f, 0.3f, 0.005f}, 1.0f, {0, 0, 0, 0}},
        {{0.25f, 0.1f, 0.0f, 0.5f}, 1.0f, {0.5f, 0.5f, 0.2f, 0.0f}},
        {{0.25f, 0.1f, 0.0f, 0.5f}, m16, {0.5f / m16, 0.5f / m16, 0.2f / m16, 0.0f}},
        {{1.0f, 2.0f, -0.5f, 1.0f}, 1.0f, {1.0f, 1.0f, 2.0f, -0.5f}},
    };
    Prepare(2, 2);
    for (const OutputCase& c : cases) {
        const GLuint texture = MakeFloatTexture(2, 2, std::vector<Texel>(4, c.reduced));
        Target(data_.outputTexture);
        OutputPass(data_, width_, height_, texture, c.multiplier);
        for (const Texel& texel : ReadFloatTexture(data_.outputTexture)) {
            ExpectNear(texel, c.expected, 1e-6f, "output");
        }
        glDeleteTextures(1, &texture);
    }
    // OutputPass leaves its program bound and blending on with GL_ONE and GL_ONE_MINUS_SRC_ALPHA.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint program = 0;
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destination);
    EXPECT_EQ(static_cast<GLuint>(program), data_.outputProgram);
    EXPECT_EQ(static_cast<GLenum>(source), GL_ONE);
    EXPECT_EQ(static_cast<GLenum>(destination), GL_ONE_MINUS_SRC_ALPHA);
}

// Into the 8- and 16-bit output targets the pass draws without dithering, whatever the
// context's dither state was, so that every pixel is the rounded float result on any driver.
TEST_F(PassesTest, OutputPassDrawsFixedPointTargetsWithoutDithering) {
    // For each fixed-point type, a float render provides the reference values, and each stored
    // integer must equal that value clamped to 0..1, scaled to full and rounded by lrintf.
    // Example: 0.5 in 8 bits gives 127.5, which rounds to 128.
    struct FixedCase {
        GLenum type;
        float multiplier;
        float full;
    };
    const FixedCase cases[] = {{GL_UNSIGNED_BYTE, 1.0f, 255.0f},
                               {GL_UNSIGNED_SHORT, 65535.0f / 32768.0f, 65535.0f}};
    Prepare(4, 2);
    std::vector<Texel> reduced;
    for (int i = 0; i < 8; ++i) {
        // Unpremultiplied by 0.75, the largest v of about 0.864 becomes about 1.15, so the clamp
        // is exercised.
        const float v = 0.1234567f * static_cast<float>(i);  // premultiplied, some above 1
        reduced.push_back({v, 1.0f - v, 0.5f * v, 0.75f});
    }
    const GLuint texture = MakeFloatTexture(4, 2, reduced);
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type));
        AESDK_OpenGL::FitOutputTarget(data_, GL_FLOAT);
        Target(data_.outputTexture);
        OutputPass(data_, width_, height_, texture, c.multiplier);
        const std::vector<Texel> floats = ReadFloatTexture(data_.outputTexture);

        AESDK_OpenGL::FitOutputTarget(data_, c.type);
        Target(data_.outputTexture);
        // Dither is switched on just before the pass so that the check shows the pass turning it
        // off itself.
        glEnable(GL_DITHER);  // the context's default
        OutputPass(data_, width_, height_, texture, c.multiplier);
        EXPECT_FALSE(glIsEnabled(GL_DITHER));
        // Both buffers have room for every channel, and only the one matching c.type is filled;
        // the loop runs over shorts.size(), which equals bytes.size().
        std::vector<std::uint16_t> shorts(floats.size() * 4);
        std::vector<std::uint8_t> bytes(floats.size() * 4);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, width_, height_, GL_RGBA, c.type,
                     c.type == GL_UNSIGNED_BYTE ? static_cast<void*>(bytes.data())
                                                : static_cast<void*>(shorts.data()));
        for (size_t i = 0; i < shorts.size(); ++i) {
            const long fixed = c.type == GL_UNSIGNED_BYTE ? bytes[i] : shorts[i];
            // Value i is channel i % 4 of pixel i / 4 in the float reference.
            const float v = floats[i / 4][i % 4];
            EXPECT_EQ(fixed, std::lrintf(std::clamp(v, 0.0f, 1.0f) * c.full)) << "value " << i;
        }
    }
    glDeleteTextures(1, &texture);
}

}  // namespace
